-- Marker table that identifies a code library file.
CREATE TABLE SysOpn (
    CodeFlag TEXT
);

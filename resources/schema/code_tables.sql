-- The fourteen code tables behind the choice lists, queries and statistics.

CREATE TABLE DJCG_CODE_ZD_01 (
    ID   INTEGER,
    code TEXT,
    exp  TEXT
);
CREATE TABLE DJCG_CODE_ZD_02 (
    ID   INTEGER,
    code TEXT,
    exp  TEXT
);
CREATE TABLE DJCG_CODE_ZD_03 (
    ID   INTEGER,
    code TEXT,
    exp  TEXT
);
CREATE TABLE DJCG_CODE_ZD_04 (
    ID   INTEGER,
    code TEXT,
    exp  TEXT
);
CREATE TABLE DJCG_CODE_ZD_05 (
    ID   INTEGER,
    code TEXT,
    exp  TEXT
);
CREATE TABLE DJCG_CODE_ZD_06 (
    ID   INTEGER,
    code TEXT,
    exp  TEXT
);
CREATE TABLE DJCG_CODE_ZD_07 (
    ID   INTEGER,
    code TEXT,
    exp  TEXT
);
CREATE TABLE DJCG_CODE_ZD_08 (
    ID   INTEGER,
    code TEXT,
    exp  TEXT
);
CREATE TABLE DJCG_CODE_ZD_09 (
    ID   INTEGER,
    code TEXT,
    exp  TEXT
);
CREATE TABLE DJCG_CODE_ZD_10 (
    ID   INTEGER,
    code TEXT,
    exp  TEXT
);
CREATE TABLE DJCG_CODE_ZD_11 (
    ID   INTEGER,
    code TEXT,
    exp  TEXT
);
CREATE TABLE DJCG_CODE_ZD_12 (
    ID   INTEGER,
    code TEXT,
    exp  TEXT
);
CREATE TABLE DJCG_CODE_ZD_13 (
    ID   INTEGER,
    code TEXT,
    exp  TEXT
);
CREATE TABLE DJCG_CODE_ZD_14 (
    ID   INTEGER,
    code TEXT,
    exp  TEXT,
    Code_Comment TEXT
);

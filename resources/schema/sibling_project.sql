-- The sibling award programs' project database: projects, persons, units and their relations.

-- KJCG_DATA_XMJB: one row per project.
CREATE TABLE KJCG_DATA_XMJB (
    XH_CGDJH TEXT COLLATE NOCASE,
    XH_XM    TEXT,
    MC_XMZ   TEXT,
    SB_DW    TEXT,
    CG_MJ    TEXT,
    XM_SFYY  TEXT,
    RW_LY    TEXT,
    YY_FW    TEXT,
    ZG_BM    TEXT,
    ZG_BMMC  TEXT,
    RYS      TEXT,
    DWS      TEXT,
    XM_SBND  TEXT
);
CREATE INDEX KJCG_DATA_XMJB_regno ON KJCG_DATA_XMJB(XH_CGDJH);
CREATE INDEX KJCG_DATA_XMJB_dept ON KJCG_DATA_XMJB(ZG_BM);

-- KJCG_DATA_WCR: completing persons of a project, numbered from 1.
CREATE TABLE KJCG_DATA_WCR (
    XH_CGDJH TEXT COLLATE NOCASE,
    NO_WCR   TEXT,
    XM       TEXT,
    XM_SBND  TEXT
);
CREATE INDEX KJCG_DATA_WCR_regno ON KJCG_DATA_WCR(XH_CGDJH);

-- KJCG_DATA_WCDW: completing units, one row per unit name.
CREATE TABLE KJCG_DATA_WCDW (
    DW_MC TEXT COLLATE NOCASE,
    ZG_BM TEXT,
    DW_XZ TEXT
);
CREATE INDEX KJCG_DATA_WCDW_name ON KJCG_DATA_WCDW(DW_MC);

-- RELATION_XM_WCDW: the units of a project, numbered from 1.
CREATE TABLE RELATION_XM_WCDW (
    XH_CGDJH TEXT COLLATE NOCASE,
    DW_MC    TEXT COLLATE NOCASE,
    NO_WCDW  TEXT,
    XM_SBND  TEXT
);
CREATE INDEX RELATION_XM_WCDW_regno ON RELATION_XM_WCDW(XH_CGDJH);

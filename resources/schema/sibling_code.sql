-- The sibling award programs' code database: departments, refused keys and refused choices.

-- Competent departments, kept in step with the department code table.
CREATE TABLE KJCG_CODE_ZD_04 (
    code_name    TEXT,
    code_mean    TEXT,
    Code_Comment TEXT
);
CREATE INDEX KJCG_CODE_ZD_04_code ON KJCG_CODE_ZD_04(code_name);

INSERT INTO KJCG_CODE_ZD_04(code_name, code_mean, Code_Comment) VALUES ('A01', '国家国防科技工业局', 'GFK');
INSERT INTO KJCG_CODE_ZD_04(code_name, code_mean, Code_Comment) VALUES ('A02', '中央军委装备发展部', 'ZBF');
INSERT INTO KJCG_CODE_ZD_04(code_name, code_mean, Code_Comment) VALUES ('A03', '中国核工业集团有限公司', 'HGY');
INSERT INTO KJCG_CODE_ZD_04(code_name, code_mean, Code_Comment) VALUES ('A04', '中国航天科技集团有限公司', 'HTK');
INSERT INTO KJCG_CODE_ZD_04(code_name, code_mean, Code_Comment) VALUES ('A05', '中国航天科工集团有限公司', 'HTG');
INSERT INTO KJCG_CODE_ZD_04(code_name, code_mean, Code_Comment) VALUES ('A06', '中国航空工业集团有限公司', 'HKG');
INSERT INTO KJCG_CODE_ZD_04(code_name, code_mean, Code_Comment) VALUES ('A07', '中国航空发动机集团有限公司', 'HFJ');
INSERT INTO KJCG_CODE_ZD_04(code_name, code_mean, Code_Comment) VALUES ('A08', '中国船舶集团有限公司', 'CBJ');
INSERT INTO KJCG_CODE_ZD_04(code_name, code_mean, Code_Comment) VALUES ('A09', '中国兵器工业集团有限公司', 'BQG');
INSERT INTO KJCG_CODE_ZD_04(code_name, code_mean, Code_Comment) VALUES ('A10', '中国兵器装备集团有限公司', 'BQZ');
INSERT INTO KJCG_CODE_ZD_04(code_name, code_mean, Code_Comment) VALUES ('A11', '中国电子科技集团有限公司', 'DZK');
INSERT INTO KJCG_CODE_ZD_04(code_name, code_mean, Code_Comment) VALUES ('A12', '中国工程物理研究院', 'GWY');
INSERT INTO KJCG_CODE_ZD_04(code_name, code_mean, Code_Comment) VALUES ('A13', '工业和信息化部', 'GXB');
INSERT INTO KJCG_CODE_ZD_04(code_name, code_mean, Code_Comment) VALUES ('A14', '教育部', 'JYB');
INSERT INTO KJCG_CODE_ZD_04(code_name, code_mean, Code_Comment) VALUES ('A15', '中国科学院', 'KXY');
INSERT INTO KJCG_CODE_ZD_04(code_name, code_mean, Code_Comment) VALUES ('A16', '中国航空工业第一集团公司', 'HYJ');
INSERT INTO KJCG_CODE_ZD_04(code_name, code_mean, Code_Comment) VALUES ('A17', '中国航空工业第二集团公司', 'HEJ');

-- Key codes that may not be typed, one decimal key code per row in Code_Mean.
CREATE TABLE KJCG_CODE_ZD_26 (
    code_name    TEXT,
    Code_Mean    TEXT,
    Code_Comment TEXT
);

-- Choices refused with a message: kind of code, code, display text, message.
CREATE TABLE CodeLimit (
    Type     TEXT,
    Code     TEXT,
    CodeName TEXT,
    Res      TEXT
);

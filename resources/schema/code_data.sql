-- The standard entries of the fourteen code tables, in display order.

-- DJCG_CODE_ZD_01: achievement types.
INSERT INTO DJCG_CODE_ZD_01(ID, code, exp) VALUES (1, 'A', '应用技术');
INSERT INTO DJCG_CODE_ZD_01(ID, code, exp) VALUES (2, 'B', '基础理论');
INSERT INTO DJCG_CODE_ZD_01(ID, code, exp) VALUES (3, 'C', '软科学');

-- DJCG_CODE_ZD_02: unit natures; the ID order gives the statistics columns.
INSERT INTO DJCG_CODE_ZD_02(ID, code, exp) VALUES (1, 'A', '独立科研机构');
INSERT INTO DJCG_CODE_ZD_02(ID, code, exp) VALUES (2, 'B', '大专院校');
INSERT INTO DJCG_CODE_ZD_02(ID, code, exp) VALUES (3, 'C', '企业');
INSERT INTO DJCG_CODE_ZD_02(ID, code, exp) VALUES (4, 'D', '科研机构转制企业');
INSERT INTO DJCG_CODE_ZD_02(ID, code, exp) VALUES (5, 'E', '医疗机构');
INSERT INTO DJCG_CODE_ZD_02(ID, code, exp) VALUES (6, 'F', '其他');

-- DJCG_CODE_ZD_03: task sources; the detail pages select these by their topic source.
INSERT INTO DJCG_CODE_ZD_03(ID, code, exp) VALUES (1, 'A', '国家科技计划');
INSERT INTO DJCG_CODE_ZD_03(ID, code, exp) VALUES (2, 'B', '部门计划');
INSERT INTO DJCG_CODE_ZD_03(ID, code, exp) VALUES (3, 'C', '地方计划');
INSERT INTO DJCG_CODE_ZD_03(ID, code, exp) VALUES (4, 'D', '部门基金');
INSERT INTO DJCG_CODE_ZD_03(ID, code, exp) VALUES (5, 'E', '地方基金');
INSERT INTO DJCG_CODE_ZD_03(ID, code, exp) VALUES (6, 'F', '民间基金');
INSERT INTO DJCG_CODE_ZD_03(ID, code, exp) VALUES (7, 'G', '国际合作');
INSERT INTO DJCG_CODE_ZD_03(ID, code, exp) VALUES (8, 'H', '横向委托');
INSERT INTO DJCG_CODE_ZD_03(ID, code, exp) VALUES (9, 'I', '自选');
INSERT INTO DJCG_CODE_ZD_03(ID, code, exp) VALUES (10, 'J', '其他');

-- DJCG_CODE_ZD_04: application scopes; the third (civil) is refused.
INSERT INTO DJCG_CODE_ZD_04(ID, code, exp) VALUES (1, 'A', '军用');
INSERT INTO DJCG_CODE_ZD_04(ID, code, exp) VALUES (2, 'B', '军民两用');
INSERT INTO DJCG_CODE_ZD_04(ID, code, exp) VALUES (3, 'C', '民用');

-- DJCG_CODE_ZD_05: achievement levels, as the detail pages list them.
INSERT INTO DJCG_CODE_ZD_05(ID, code, exp) VALUES (1, 'A', '国际领先');
INSERT INTO DJCG_CODE_ZD_05(ID, code, exp) VALUES (2, 'B', '国际先进');
INSERT INTO DJCG_CODE_ZD_05(ID, code, exp) VALUES (3, 'C', '国内领先');
INSERT INTO DJCG_CODE_ZD_05(ID, code, exp) VALUES (4, 'D', '国内先进');
INSERT INTO DJCG_CODE_ZD_05(ID, code, exp) VALUES (5, 'E', '国内一般');
INSERT INTO DJCG_CODE_ZD_05(ID, code, exp) VALUES (6, 'F', '未评价');

-- DJCG_CODE_ZD_06: application situations.
INSERT INTO DJCG_CODE_ZD_06(ID, code, exp) VALUES (1, 'A', '已应用');
INSERT INTO DJCG_CODE_ZD_06(ID, code, exp) VALUES (2, 'B', '未应用');

-- DJCG_CODE_ZD_07: secrecy levels; the first (top secret) and the fifth (public) are refused.
INSERT INTO DJCG_CODE_ZD_07(ID, code, exp) VALUES (1, '01', '绝密');
INSERT INTO DJCG_CODE_ZD_07(ID, code, exp) VALUES (2, '02', '机密');
INSERT INTO DJCG_CODE_ZD_07(ID, code, exp) VALUES (3, '03', '秘密');
INSERT INTO DJCG_CODE_ZD_07(ID, code, exp) VALUES (4, '04', '内部');
INSERT INTO DJCG_CODE_ZD_07(ID, code, exp) VALUES (5, '05', '公开');

-- DJCG_CODE_ZD_08: not used by any list; carried by the code library.
INSERT INTO DJCG_CODE_ZD_08(ID, code, exp) VALUES (1, 'A', '是');
INSERT INTO DJCG_CODE_ZD_08(ID, code, exp) VALUES (2, 'B', '否');

-- DJCG_CODE_ZD_09: transfer scopes, as the detail pages list them.
INSERT INTO DJCG_CODE_ZD_09(ID, code, exp) VALUES (1, 'A', '可国（境）内外转让');
INSERT INTO DJCG_CODE_ZD_09(ID, code, exp) VALUES (2, 'B', '仅限国（境）外转让');
INSERT INTO DJCG_CODE_ZD_09(ID, code, exp) VALUES (3, 'C', '仅限国内转让');
INSERT INTO DJCG_CODE_ZD_09(ID, code, exp) VALUES (4, 'D', '不转让');

-- DJCG_CODE_ZD_10: technical evaluation modes.
INSERT INTO DJCG_CODE_ZD_10(ID, code, exp) VALUES (1, 'A', '鉴定');
INSERT INTO DJCG_CODE_ZD_10(ID, code, exp) VALUES (2, 'B', '验收');
INSERT INTO DJCG_CODE_ZD_10(ID, code, exp) VALUES (3, 'C', '定型');
INSERT INTO DJCG_CODE_ZD_10(ID, code, exp) VALUES (4, 'D', '评审');
INSERT INTO DJCG_CODE_ZD_10(ID, code, exp) VALUES (5, 'E', '行业准入');
INSERT INTO DJCG_CODE_ZD_10(ID, code, exp) VALUES (6, 'F', '评估');
INSERT INTO DJCG_CODE_ZD_10(ID, code, exp) VALUES (7, 'G', '发明专利');
INSERT INTO DJCG_CODE_ZD_10(ID, code, exp) VALUES (8, 'H', '结题');
INSERT INTO DJCG_CODE_ZD_10(ID, code, exp) VALUES (9, 'I', '标准审查');
INSERT INTO DJCG_CODE_ZD_10(ID, code, exp) VALUES (10, 'J', '其他');

-- DJCG_CODE_ZD_11: not used by any list; carried by the code library.
INSERT INTO DJCG_CODE_ZD_11(ID, code, exp) VALUES (1, 'A', '国家级');
INSERT INTO DJCG_CODE_ZD_11(ID, code, exp) VALUES (2, 'B', '省部级');
INSERT INTO DJCG_CODE_ZD_11(ID, code, exp) VALUES (3, 'C', '其他');

-- DJCG_CODE_ZD_12: not used by any list; carried by the code library.
INSERT INTO DJCG_CODE_ZD_12(ID, code, exp) VALUES (1, 'A', '一等奖');
INSERT INTO DJCG_CODE_ZD_12(ID, code, exp) VALUES (2, 'B', '二等奖');
INSERT INTO DJCG_CODE_ZD_12(ID, code, exp) VALUES (3, 'C', '三等奖');

-- DJCG_CODE_ZD_13: not used by any list; carried by the code library.
INSERT INTO DJCG_CODE_ZD_13(ID, code, exp) VALUES (1, 'A', '专利');
INSERT INTO DJCG_CODE_ZD_13(ID, code, exp) VALUES (2, 'B', '软件著作权');
INSERT INTO DJCG_CODE_ZD_13(ID, code, exp) VALUES (3, 'C', '其他');

-- DJCG_CODE_ZD_14: competent departments with their industry identifiers.
INSERT INTO DJCG_CODE_ZD_14(ID, code, exp, Code_Comment) VALUES (1, 'A01', '国家国防科技工业局', 'GFK');
INSERT INTO DJCG_CODE_ZD_14(ID, code, exp, Code_Comment) VALUES (2, 'A02', '中央军委装备发展部', 'ZBF');
INSERT INTO DJCG_CODE_ZD_14(ID, code, exp, Code_Comment) VALUES (3, 'A03', '中国核工业集团有限公司', 'HGY');
INSERT INTO DJCG_CODE_ZD_14(ID, code, exp, Code_Comment) VALUES (4, 'A04', '中国航天科技集团有限公司', 'HTK');
INSERT INTO DJCG_CODE_ZD_14(ID, code, exp, Code_Comment) VALUES (5, 'A05', '中国航天科工集团有限公司', 'HTG');
INSERT INTO DJCG_CODE_ZD_14(ID, code, exp, Code_Comment) VALUES (6, 'A06', '中国航空工业集团有限公司', 'HKG');
INSERT INTO DJCG_CODE_ZD_14(ID, code, exp, Code_Comment) VALUES (7, 'A07', '中国航空发动机集团有限公司', 'HFJ');
INSERT INTO DJCG_CODE_ZD_14(ID, code, exp, Code_Comment) VALUES (8, 'A08', '中国船舶集团有限公司', 'CBJ');
INSERT INTO DJCG_CODE_ZD_14(ID, code, exp, Code_Comment) VALUES (9, 'A09', '中国兵器工业集团有限公司', 'BQG');
INSERT INTO DJCG_CODE_ZD_14(ID, code, exp, Code_Comment) VALUES (10, 'A10', '中国兵器装备集团有限公司', 'BQZ');
INSERT INTO DJCG_CODE_ZD_14(ID, code, exp, Code_Comment) VALUES (11, 'A11', '中国电子科技集团有限公司', 'DZK');
INSERT INTO DJCG_CODE_ZD_14(ID, code, exp, Code_Comment) VALUES (12, 'A12', '中国工程物理研究院', 'GWY');
INSERT INTO DJCG_CODE_ZD_14(ID, code, exp, Code_Comment) VALUES (13, 'A13', '工业和信息化部', 'GXB');
INSERT INTO DJCG_CODE_ZD_14(ID, code, exp, Code_Comment) VALUES (14, 'A14', '教育部', 'JYB');
INSERT INTO DJCG_CODE_ZD_14(ID, code, exp, Code_Comment) VALUES (15, 'A15', '中国科学院', 'KXY');
INSERT INTO DJCG_CODE_ZD_14(ID, code, exp, Code_Comment) VALUES (16, 'A16', '中国航空工业第一集团公司', 'HYJ');
INSERT INTO DJCG_CODE_ZD_14(ID, code, exp, Code_Comment) VALUES (17, 'A17', '中国航空工业第二集团公司', 'HEJ');

#!/usr/bin/env python3
"""Writes the document templates as unpacked Office Open XML folders under
resources/templates/. Run it after changing a layout here; the build zips
the folders. Each table row is a list of cells; a cell gives its width in
twips and the grid is derived from the cell edges of all rows."""

import os
import sys
from xml.sax.saxutils import escape

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'resources', 'templates')

W_NS = 'http://schemas.openxmlformats.org/wordprocessingml/2006/main'
R_NS = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships'
FONT = '宋体'
PORTRAIT = (11906, 16838)
LANDSCAPE = (16838, 11906)
MARGIN = 1134
TEMPLATE_TYPE = 'application/vnd.openxmlformats-officedocument.wordprocessingml.template.main+xml'
DOCUMENT_TYPE = 'application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml'


def run(text, bold=False, size=None):
    rpr = ''
    if bold:
        rpr += '<w:b/><w:bCs/>'
    if size:
        rpr += '<w:sz w:val="%d"/><w:szCs w:val="%d"/>' % (size, size)
    rpr = '<w:rPr>%s</w:rPr>' % rpr if rpr else ''
    if not text:
        return '<w:r>%s</w:r>' % rpr
    return '<w:r>%s<w:t xml:space="preserve">%s</w:t></w:r>' % (rpr, escape(text))


def para(text='', bold=False, size=None, align=None, page_break=False, after=None):
    ppr = ''
    if after is not None:
        ppr += '<w:spacing w:after="%d"/>' % after
    if align:
        ppr += '<w:jc w:val="%s"/>' % align
    mark = ''
    if bold or size:
        mark = '<w:rPr>%s%s</w:rPr>' % ('<w:b/><w:bCs/>' if bold else '',
                                       '<w:sz w:val="%d"/><w:szCs w:val="%d"/>' % (size, size) if size else '')
    ppr = '<w:pPr>%s%s</w:pPr>' % (ppr, mark) if (ppr or mark) else ''
    br = '<w:r><w:br w:type="page"/></w:r>' if page_break else ''
    return '<w:p>%s%s%s</w:p>' % (ppr, br, run(text, bold, size))


class C:
    """A table cell: width in twips, text and options."""

    def __init__(self, width, text='', bold=False, align=None, vmerge=None, borders=True, valign='center', size=None):
        self.width, self.text, self.bold, self.align, self.size = width, text, bold, align, size
        self.vmerge, self.borders, self.valign = vmerge, borders, valign


def table(rows, heights=None):
    edges = set()
    for row in rows:
        x = 0
        edges.add(0)
        for c in row:
            x += c.width
            edges.add(x)
    edges = sorted(edges)
    grid = ''.join('<w:gridCol w:w="%d"/>' % (b - a) for a, b in zip(edges, edges[1:]))
    out = ['<w:tbl><w:tblPr><w:tblW w:w="%d" w:type="dxa"/><w:jc w:val="center"/>' % edges[-1],
           '<w:tblBorders>' + ''.join('<w:%s w:val="single" w:sz="4" w:space="0" w:color="000000"/>' % b
                                     for b in ('top', 'left', 'bottom', 'right', 'insideH', 'insideV')) +
           '</w:tblBorders><w:tblLayout w:type="fixed"/>'
           '<w:tblCellMar><w:left w:w="85" w:type="dxa"/><w:right w:w="85" w:type="dxa"/></w:tblCellMar>'
           '<w:tblLook w:val="0000"/></w:tblPr>',
           '<w:tblGrid>%s</w:tblGrid>' % grid]
    for i, row in enumerate(rows):
        h = heights.get(i + 1) if heights else None
        trpr = '<w:trPr><w:cantSplit/><w:trHeight w:val="%d"/></w:trPr>' % h if h else '<w:trPr><w:cantSplit/><w:trHeight w:val="454"/></w:trPr>'
        out.append('<w:tr>' + trpr)
        x = 0
        for c in row:
            span = edges.index(x + c.width) - edges.index(x)
            x += c.width
            tcpr = '<w:tcW w:w="%d" w:type="dxa"/>' % c.width
            if span > 1:
                tcpr += '<w:gridSpan w:val="%d"/>' % span
            if c.vmerge == 'restart':
                tcpr += '<w:vMerge w:val="restart"/>'
            elif c.vmerge == 'continue':
                tcpr += '<w:vMerge/>'
            if not c.borders:
                tcpr += '<w:tcBorders>' + ''.join('<w:%s w:val="nil"/>' % b for b in ('top', 'left', 'bottom', 'right')) + '</w:tcBorders>'
            tcpr += '<w:vAlign w:val="%s"/>' % c.valign
            out.append('<w:tc><w:tcPr>%s</w:tcPr>%s</w:tc>' % (
                tcpr, para(c.text if c.vmerge != 'continue' else '', c.bold, c.size, align=c.align, after=0)))
        out.append('</w:tr>')
    out.append('</w:tbl>')
    return ''.join(out)


def sect(size):
    w, h = size
    orient = ' w:orient="landscape"' if w > h else ''
    return ('<w:sectPr><w:pgSz w:w="%d" w:h="%d"%s/><w:pgMar w:top="%d" w:right="%d" w:bottom="%d" w:left="%d" '
            'w:header="851" w:footer="851" w:gutter="0"/><w:cols w:space="425"/><w:docGrid w:type="lines" '
            'w:linePitch="312"/></w:sectPr>' % (w, h, orient, MARGIN, MARGIN, MARGIN, MARGIN))


STYLES = '''<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<w:styles xmlns:w="%(w)s"><w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii="%(f)s" w:hAnsi="%(f)s" w:eastAsia="%(f)s" w:cs="%(f)s" w:hint="eastAsia"/><w:kern w:val="2"/><w:sz w:val="21"/><w:szCs w:val="21"/><w:lang w:val="en-US" w:eastAsia="zh-CN" w:bidi="ar-SA"/></w:rPr></w:rPrDefault><w:pPrDefault><w:pPr><w:widowControl w:val="0"/><w:jc w:val="both"/></w:pPr></w:pPrDefault></w:docDefaults><w:style w:type="paragraph" w:default="1" w:styleId="a"><w:name w:val="Normal"/><w:qFormat/><w:pPr><w:widowControl w:val="0"/><w:jc w:val="both"/></w:pPr><w:rPr><w:rFonts w:ascii="%(f)s" w:hAnsi="%(f)s" w:eastAsia="%(f)s"/><w:sz w:val="21"/><w:szCs w:val="21"/></w:rPr></w:style><w:style w:type="character" w:default="1" w:styleId="a0"><w:name w:val="Default Paragraph Font"/><w:uiPriority w:val="1"/><w:semiHidden/></w:style><w:style w:type="table" w:default="1" w:styleId="a1"><w:name w:val="Normal Table"/><w:semiHidden/><w:tblPr><w:tblInd w:w="0" w:type="dxa"/><w:tblCellMar><w:top w:w="0" w:type="dxa"/><w:left w:w="108" w:type="dxa"/><w:bottom w:w="0" w:type="dxa"/><w:right w:w="108" w:type="dxa"/></w:tblCellMar></w:tblPr></w:style><w:style w:type="numbering" w:default="1" w:styleId="a2"><w:name w:val="No List"/><w:semiHidden/></w:style></w:styles>
''' % {'w': W_NS, 'f': FONT}

FONTS = '''<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<w:fonts xmlns:w="%s"><w:font w:name="%s"><w:altName w:val="SimSun"/><w:panose1 w:val="02010600030101010101"/><w:charset w:val="86"/><w:family w:val="auto"/><w:pitch w:val="variable"/></w:font><w:font w:name="Noto Serif CJK SC"><w:charset w:val="86"/><w:family w:val="roman"/><w:pitch w:val="variable"/></w:font></w:fonts>
''' % (W_NS, FONT)

SETTINGS = '''<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<w:settings xmlns:w="%s"><w:defaultTabStop w:val="420"/><w:characterSpacingControl w:val="compressPunctuation"/><w:compat><w:compatSetting w:name="compatibilityMode" w:uri="http://schemas.microsoft.com/office/word" w:val="15"/></w:compat><w:themeFontLang w:val="en-US" w:eastAsia="zh-CN"/></w:settings>
''' % W_NS


def write_package(relpath, body, size, template=True):
    folder = os.path.join(ROOT, relpath)
    files = {
        '[Content_Types].xml': '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
        '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
        '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
        '<Default Extension="xml" ContentType="application/xml"/>'
        '<Override PartName="/word/document.xml" ContentType="%s"/>'
        '<Override PartName="/word/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml"/>'
        '<Override PartName="/word/settings.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.settings+xml"/>'
        '<Override PartName="/word/fontTable.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.fontTable+xml"/>'
        '</Types>\n' % (TEMPLATE_TYPE if template else DOCUMENT_TYPE),
        '_rels/.rels': '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
        '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
        '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/>'
        '</Relationships>\n',
        'word/_rels/document.xml.rels': '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
        '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
        '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/>'
        '<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/settings" Target="settings.xml"/>'
        '<Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/fontTable" Target="fontTable.xml"/>'
        '</Relationships>\n',
        'word/styles.xml': STYLES,
        'word/settings.xml': SETTINGS,
        'word/fontTable.xml': FONTS,
        'word/document.xml': '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
        '<w:document xmlns:w="%s" xmlns:r="%s"><w:body>%s%s</w:body></w:document>\n' % (W_NS, R_NS, body, sect(size)),
    }
    for name, text in files.items():
        path = os.path.join(folder, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, 'w', encoding='utf-8', newline='\n') as f:
            f.write(text)


def title(text, size=36):
    return para(text, bold=True, size=size, align='center', after=120)


# ---------------------------------------------------------------------------
def registration_form():
    L, V2, L2, V3 = 1500, 2700, 1300, 4138   # label, value, label, value: 9638
    full = 9638 - L

    def two(label, value=''):
        return [C(L, label, align='center'), C(full, value)]

    def four(a, b):
        return [C(L, a, align='center'), C(V2), C(L2, b, align='center'), C(V3)]

    rows = [
        [C(L, '登记号', align='center'), C(V2), C(L2, '登记日期', align='center'), C(1600),
         C(1300, '奖励类别', align='center'), C(V3 - 1600 - 1300)],
        two('项目名称'),
        four('申请登记单位', '单位性质'),
        four('单位地址', '联系人'),
        four('主管部门', '联系电话'),
        two('主要完成单位'),
        two('主要完成人'),
        four('成果密级', '保密年限'),
        two('任务来源'),
        two('成果类型'),
        four('成果水平', '评价方式'),
        two('应用范围'),
        four('应用情况', '未用或停用原因'),
        two('所属技术领域'),
        [C(L, '投资及效益（万元）', align='center', vmerge='restart'), C(1300, '项目总投资', align='center'), C(full - 1300)],
        [C(L, vmerge='continue'), C(1300, '年新增产值', align='center'), C(1400), C(1300, '新增利税', align='center'),
         C(1400), C(1300, '出口创汇', align='center'), C(full - 1300 * 3 - 1400 * 2)],
        [C(L, vmerge='continue'), C(1300, '年节约资金', align='center'), C(full - 1300)],
        two('转让范围'),
    ]
    # Columns 2..: value cells of rows 1..5 line up with the label/value split of V2|L2|V3.
    t1 = table(rows, heights={2: 567, 6: 680, 7: 680, 14: 567})
    t2 = table([[C(9638, '项目简介（主要技术内容、技术经济指标、应用推广及效益情况）', bold=True, align='left')],
                [C(9638, valign='top')]], heights={2: 9000})
    body = (title('科技成果登记表') + para('（国家科技成果登记用）', align='center', after=120) + t1 +
            para(page_break=True) + t2 +
            para('填表说明：金额单位为万元；登记日期按登记机构受理日期填写。', size=18))
    write_package('templete/tempqolva/djbmb.dotx', body, PORTRAIT)


def summary_table_result_list():
    widths = [800, 1900, 3200, 2600, 2400, 1600, 1000, 1070]   # 14570, landscape
    heads = ['序号', '成果登记号', '项目名称', '申请登记单位', '主要完成单位', '主要完成人', '成果密级', '历年存在']
    total = sum(widths)
    rows = [
        [C(total, '科技成果登记项目汇总表', bold=True, align='center', borders=False, size=32)],
        [C(total // 2, '填报单位：', borders=False), C(total - total // 2, '（“*”表示该项目在历年数据中已存在）', align='right', borders=False)],
        [C(w, h, bold=True, align='center') for w, h in zip(widths, heads)],
        [C(w) for w in widths],
    ]
    write_package('templete/tempqolva/DJ_XMHZB2.dotx', table(rows, heights={1: 680}), LANDSCAPE)


def summary_tables_by_unit():
    widths = [900, 2200, 4500, 4570, 1200, 1200]   # 14570
    heads = ['序号', '成果登记号', '项目名称', '主要完成单位', '成果密级', '历年存在']
    total = sum(widths)
    for name, kind, unit in (('DJ_XMHZBbs.dotx', '报送单位', '报送单位（盖章）：'),
                             ('DJ_XMHZBsl.dotx', '受理单位', '受理单位（盖章）：')):
        rows = [
            [C(total, '科技成果登记项目汇总表（%s）' % kind, bold=True, align='center', borders=False, size=32)],
            [C(3100, unit, borders=False), C(4500, borders=False), C(2000, '填报日期：', align='right', borders=False),
             C(1000, align='center', borders=False), C(400, '年', borders=False), C(600, align='center', borders=False),
             C(570, '月', borders=False), C(800, align='center', borders=False), C(total - 12970, '日', borders=False)],
            [C(w, h, bold=True, align='center') for w, h in zip(widths, heads)],
            [C(w) for w in widths],
        ]
        write_package('templete/tempqolva/' + name, table(rows, heights={1: 680}), LANDSCAPE)


def department_statistics():
    rows = [
        [C(9000, '登记项目情况统计表', bold=True, align='center', borders=False, size=32)],
        [C(6000, '主管部门', bold=True, align='center'), C(3000, '项目数', bold=True, align='center')],
        [C(6000), C(3000, align='center')],
    ]
    write_package('templete/tempqolva/DJ_ZGXMB.dotx', table(rows, heights={1: 680}), PORTRAIT)


def custom_report():
    total = 14570
    rows = [[C(total, align='center')], [C(total, align='center')], [C(total)]]
    body = title('科技成果查询信息报表', 32) + table(rows)
    write_package('templete/bbSAMPLE.docx', body, LANDSCAPE, template=False)


def blank_summary():
    body = (para('二、项目简介', bold=True, size=28) +
            para('（主要技术内容、技术经济指标、应用推广及效益情况等）', size=21) + para())
    write_package('templete/tempqolva/sample.dotx', body, PORTRAIT)


def award_summary(folder):
    rows = [[C(9638, '项目简介', bold=True, align='center')],
            [C(9638, '（立项背景、主要技术内容、技术经济指标、应用推广情况及经济社会效益）', align='center')],
            [C(9638, valign='top')]]
    write_package(folder + '/项目简介.dotx', table(rows, heights={3: 11000}), PORTRAIT)


NATURES = ['独立科研机构', '大专院校', '企业', '科研机构转制企业', '医疗机构', '其他']


def national_form(number, lines):
    total = 14570
    head_w = [3800, 1200, 1420] + [1358] * 6   # 14570
    info = [('表    号', '国科成统%d表' % number), ('制表机关', '科学技术部'), ('批准机关', '国家统计局'),
            ('批准文号', ''), ('填报单位', ''), ('报送日期', '        年    月    日'), ('统计年度', '')]
    rows = [[C(2400, a, align='center'), C(total - 2400, b)] for a, b in info]
    rows.append([C(w, h, bold=True, align='center') for w, h in zip(head_w, ['指标名称', '代码', '合计'] + NATURES)])
    for name, code in lines:
        rows.append([C(head_w[0], name), C(head_w[1], code, align='center')] + [C(w, align='center') for w in head_w[2:]])
    return table(rows)


def national_statistics():
    evaluations = ['鉴定', '验收', '定型', '评审', '行业准入', '评估', '发明专利', '结题', '标准审查', '其他']
    types = ['应用技术', '基础理论', '软科学']
    levels = ['国际领先', '国际先进', '国内领先', '国内先进', '国内一般', '未评价']
    fields = ['电子信息', '先进制造', '航天航空', '其他', '生物 医疗和医疗器械', '新材料', '新能源与高效节能',
              '环境保护', '地球 空间 海洋', '核应用技术', '农业']
    form1 = ([('科技成果总数（项）', 'CJB01')] +
             [('  按评价方式：%s' % e, 'CJB01%d' % (k + 1)) for k, e in enumerate(evaluations)] +
             [('  按成果类型：%s' % t, 'ClB0%d' % (k + 1)) for k, t in enumerate(types)] +
             [('项目总投资（万元）', 'CTZ01'), ('  其中：国家计划', 'CTZ011'), ('        省部计划', 'CTZ012'),
              ('        计划外项目', 'CTZ016'), ('按任务来源：国家计划（项）', 'CLY01'), ('  省部计划（项）', 'CLY02'),
              ('  计划外项目（项）', 'CLY11')])
    form2 = ([('  按成果水平：%s' % l, 'CSP0%d' % (k + 1)) for k, l in enumerate(levels)] +
             [('未应用（项）', 'CJD01'), ('已应用（项）', 'CJD03')] +
             [('  按技术领域：%s' % f, 'CSS0%d' % (k + 1)) for k, f in enumerate(fields)] +
             [('科技成果总数（项）', 'CHY14'), ('  按应用情况：已应用', 'CYY01'), ('  按应用情况：未应用', 'CYY02'),
              ('  未应用原因：资金问题', 'CYY021'), ('  未应用原因：技术问题', 'CYY022'), ('  未应用原因：市场问题', 'CYY023'),
              ('  未应用原因：政策问题', 'CYY025'), ('  未应用原因：其它问题', 'CYY026'),
              ('产生经济效益的项目（项）', 'CXY01'), ('项目总投资（万元）', 'CXY02'), ('新增利税（万元）', 'CXY03'),
              ('出口创汇（万元）', 'CXY04'), ('年节约资金（万元）', 'CXY05')])
    body = (title('全国科技成果统计年报表（一）', 32) + national_form(1, form1) + para(page_break=True) +
            title('全国科技成果统计年报表（二）', 32) + national_form(2, form2))
    write_package('templete/tempqolva/DJ_QGKJCGQKB1.dotx', body, LANDSCAPE)


def stat_table(caption, label_columns, lines):
    """A tally table: a caption row, the heading row and the column numbers,
    then one row per line. A line gives its label cells (the label, the
    tally row it shows as its code, the unit; the members' rows lead with
    their group) and is followed by the seven value cells."""
    label_w = {3: [3300, 600, 1100], 4: [1600, 1700, 600, 1100]}[label_columns]
    rest = 14570 - sum(label_w)
    value_w = [rest // 7] * 7
    value_w[-1] += rest - sum(value_w)
    widths = label_w + value_w
    heads = {3: ['指标名称', '代码', '计量单位'], 4: ['完成人', '指标名称', '代码', '计量单位']}[label_columns]
    out = [[C(14570, caption, bold=True)]]
    out.append([C(w, h, bold=True, align='center') for w, h in zip(widths, heads + ['合计'] + NATURES)])
    out.append([C(w, '甲乙丙丁'[i] if i < label_columns else str(i - label_columns + 1), align='center')
                for i, w in enumerate(widths)])
    for line in lines:
        assert len(line) == label_columns and all(line), line
        out.append([C(widths[0], line[0])] + [C(w, t, align='center') for w, t in zip(widths[1:], line[1:])] +
                   [C(w, align='center') for w in value_w])
    return table(out)


def numbered(first, unit, labels, group=None):
    """Lines for consecutive tally rows from first on: label, row code, unit."""
    lines = []
    for k, label in enumerate(labels):
        line = (label, str(first + k), unit)
        lines.append((group,) + line if group else line)
    return lines


# What each tally row counts, in the words of its tally definition. Rows that
# no tally writes say so; they always show 0.
NOT_TALLIED = '（不统计）'


def achievement_statistics():
    t1 = (numbered(1, '项', ['成果总数']) +
          numbered(2, '项', ['按评价方式：鉴定', '按评价方式：验收、定型', '按评价方式：评审' + NOT_TALLIED,
                             '按评价方式：行业准入', '按评价方式：评估' + NOT_TALLIED, '按评价方式：发明专利',
                             '按评价方式：结题', '按评价方式：标准审查、其他', '按评价方式：其余方式' + NOT_TALLIED]) +
          numbered(11, '件', ['知识产权：专利受理数与授权数之和', '  其中：发明专利', '        实用新型专利',
                              '        外观设计专利', '        软件著作权登记', '        其他知识产权', '专利授权数']) +
          numbered(18, '项', ['标准数（下列五项之和）', '  其中：国际标准', '        国家标准', '        行业标准',
                              '        地方标准', '        企业标准']))
    programmes = ['科技重大专项', '自然科学基金', '重点基础研究发展计划（973计划）', '高技术研究发展计划（863计划）',
                  '科技支撑计划', '科技基础条件平台建设', '星火计划', '火炬计划', '国家重点新产品计划',
                  '国家软科学研究计划', '国际科技合作专项', '国家重点实验室', '国家工程技术研究中心',
                  '科技型中小企业技术创新基金', '重大科学仪器设备开发专项', '科技基础性工作专项',
                  '国家野外科学研究观测台站', '农业科技成果转化资金（基金）', '科技富民强县专项行动计划',
                  '科研院所技术开发研究专项资金', '国际热核聚变实验堆（ITER）计划专项', '其他国家科技计划']
    t2 = (numbered(25, '项', ['按成果类型：应用技术', '按成果类型：基础理论', '按成果类型：软科学',
                              '按课题来源：国家科技计划']) +
          numbered(29, '项', ['  其中：' + p for p in programmes]) +
          numbered(51, '项', ['按课题来源：' + x for x in ['部门计划', '地方计划', '部门基金', '地方基金',
                                                          '民间基金（资金）', '国际合作', '横向委托', '自选',
                                                          '其他']]))
    funds = numbered(60, '万元', ['经费投入合计', '  其中：国家投入', '        部门投入', '        地方投入',
                                  '        基金投入', '        自有资金', '        银行贷款', '        国外资金',
                                  '        其他资金'])
    members = (numbered(69, '人', ['博士研究生', '硕士研究生', '本科', '大专', '中专', '其他学历'], group='文化程度') +
               numbered(75, '人', ['35岁及以下', '36至45岁', '46至55岁', '56至65岁', '66岁及以上或不详'],
                        group='年龄') +
               numbered(80, '人', ['院士', '正高', '副高', '中级', '初级', '其他职称'], group='技术职称'))
    assert len(t1) == 23 and len(t2) == 35 and len(funds) == 9 and len(members) == 17
    # The members' rows of the third table carry one label column more.
    third = stat_table('三、经费投入与完成人', 3, funds)
    rest = stat_table('', 4, members).split('</w:tblGrid>', 1)[1]
    rest = rest.split('</w:tr>', 3)[3]
    third = third.replace('</w:tbl>', '') + rest
    body = (title('科技成果统计表', 32) + stat_table('一、成果总数、评价方式、知识产权与标准', 3, t1) + para() +
            stat_table('二、成果类型与课题来源', 3, t2) + para() + third)
    write_package('templete/tempqolva/cgdjb_kjb3.dotx', body, LANDSCAPE)

    industries = ['农林牧渔业', '采矿业', '制造业', '电力、燃气及水的生产和供应业', '建筑业', '批发和零售业',
                  '交通运输、仓储和邮政业', '住宿和餐饮业', '信息传输、计算机服务和软件业', '金融业', '房地产业',
                  '租赁和商务服务业', '科学研究、技术服务和地质勘查业', '水利、环境和公共设施管理业',
                  '居民服务和其他服务业', '教育', '卫生、社会保障和社会福利业', '文化、体育和娱乐业',
                  '公共管理和社会组织', '国际组织']
    use = numbered(1, '项', (['成果属性：' + x for x in ['原始性创新', '国外引进消化吸收创新', '国内技术二次开发']] +
                             ['成果水平：' + x for x in ['国际领先', '国际先进', '国内领先', '国内先进', '国内一般',
                                                         '未评价']] +
                             ['所处阶段：' + x for x in ['初期阶段', '中期阶段', '成熟应用阶段']] +
                             ['高新技术领域：' + x for x in ['核', '航天', '航空', '船舶', '兵器', '军用电子技术',
                                                            '材料', '技术基础', '基础前沿技术', '先进制造技术',
                                                            '其他领域' + NOT_TALLIED]]))
    reasons = ['资金问题', '技术问题', '市场问题', '管理问题', '政策因素']
    status = numbered(44, '项', (['应用状态：产业化应用', '应用状态：小批量或小范围应用', '应用状态：试用',
                                  '应用状态：应用后停用'] + ['  停用原因：' + r for r in reasons] +
                                 ['应用状态：未应用'] + ['  未应用原因：' + r for r in reasons] +
                                 ['转化方式：已填写转化方式', '  其中：自我转化'])) + \
        numbered(61, '万元', ['转化效益总收入', '净利润', '实缴税金', '出口创汇', '节约资金', '合作转化收入',
                              '股权折价', '技术转让与许可收入', '知识产权转让收入'])
    assert len(use) == 23 and len(industries) == 20 and len(status) == 26
    body = (title('应用技术成果统计表', 32) +
            stat_table('一、成果属性、水平、所处阶段与高新技术领域', 3, use) + para() +
            stat_table('二、成果应用行业', 3, numbered(24, '项', ['应用行业：' + x for x in industries])) + para() +
            stat_table('三、应用状态、转化方式与转化收入', 3, status))
    write_package('templete/tempqolva/yyjscgtjb_kjb4.dotx', body, LANDSCAPE)


def main():
    registration_form()
    summary_table_result_list()
    summary_tables_by_unit()
    department_statistics()
    custom_report()
    blank_summary()
    national_statistics()
    achievement_statistics()
    award_summary('sibling/NonceData/template')
    award_summary('sibling/PEXU/NonceData/template')


if __name__ == '__main__':
    sys.exit(main())

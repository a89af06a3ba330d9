#include <gtest/gtest.h>

#include "docfixtures.h"

#include "platform/doc/document.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace qolva;
using namespace qolva::doc;
using qolva::test::blankTemplate;
using qolva::test::readZipPart;

namespace {
const QString kForm = QStringLiteral("templete/tempqolva/djbmb.dotx");
const QString kSummary = QStringLiteral("templete/tempqolva/DJ_XMHZB2.dotx");

QString fromTemplate(const QTemporaryDir &dir, const QString &relative, const QString &name)
{
    const QString out = dir.filePath(name);
    Document::createFromTemplate(blankTemplate(relative), out);
    return out;
}

QByteArray tinyPng() { return test::pngImage(2, 2); }
} // namespace

TEST(Document, CellTextsRoundTripExactly)
{
    QTemporaryDir dir;
    const QString path = fromTemplate(dir, kForm, QStringLiteral("form.docx"));
    const struct {
        int row, column;
        QString text, expected;
    } cases[] = {
        {2, 2, QStringLiteral("O'Brien & <Co> \"quoted\""), QStringLiteral("O'Brien & <Co> \"quoted\"")},
        {3, 2, QStringLiteral("中国科学院 测试单位（北京）"), QStringLiteral("中国科学院 测试单位（北京）")},
        {6, 2, QStringLiteral("第一行\n第二行"), QStringLiteral("第一行\n第二行")},
        {7, 2, QStringLiteral("a\r\nb\rc"), QStringLiteral("a\nb\nc")},
        {1, 6, QStringLiteral(" "), QStringLiteral(" ")},
        {14, 2, QStringLiteral("航天    军用电子技术    "), QStringLiteral("航天    军用电子技术    ")},
    };
    {
        Document doc = Document::open(path);
        for (const auto &c : cases)
            doc.table(1).cell(c.row, c.column).setText(c.text);
        doc.table(2).cell(1, 1).setText(QStringLiteral("标题"));
        doc.save();
    }
    Document doc = Document::open(path);
    for (const auto &c : cases)
        EXPECT_EQ(doc.table(1).cell(c.row, c.column).text(), c.expected) << c.row << "," << c.column;
    const QByteArray xml = readZipPart(path, QStringLiteral("word/document.xml"));
    EXPECT_TRUE(xml.contains("第一行</w:t><w:br/><w:t xml:space=\"preserve\">第二行"));
    // The heading cell's bold run formatting survives the new text.
    EXPECT_TRUE(QString::fromUtf8(xml).contains(
        QRegularExpression(QStringLiteral("<w:rPr><w:b/><w:bCs/></w:rPr><w:t xml:space=\"preserve\">标题</w:t>"))));
}

TEST(Document, CellsAreAddressedAsWordCountsThem)
{
    Document doc = Document::open(blankTemplate(kForm));
    ASSERT_EQ(doc.tableCount(), 2);
    Table &t = doc.table(1);
    EXPECT_EQ(t.rowCount(), 18);
    // Row 2 is a label and one cell spanning the rest; row 16 counts the
    // vertically merged label as its first cell.
    const int expected[] = {6, 2, 4, 4, 4, 2, 2, 4, 2, 2, 4, 2, 4, 2, 3, 7, 3, 2};
    for (int r = 1; r <= 18; ++r)
        EXPECT_EQ(t.cellCount(r), expected[r - 1]) << "row " << r;
    EXPECT_EQ(t.cell(2, 1).text(), QStringLiteral("项目名称"));
    EXPECT_EQ(t.cell(16, 2).text(), QStringLiteral("年新增产值"));
    EXPECT_EQ(t.cell(16, 6).text(), QStringLiteral("出口创汇"));
    EXPECT_THROW(t.cell(2, 3), DocError);
    EXPECT_THROW(t.cell(19, 1), DocError);
    EXPECT_THROW(doc.table(3), DocError);
}

TEST(Document, RowsAreAddedAsEmptyCopiesAndDeleted)
{
    QTemporaryDir dir;
    const QString path = fromTemplate(dir, kSummary, QStringLiteral("0.docx"));
    {
        Document doc = Document::open(path);
        Table &t = doc.table(1);
        ASSERT_EQ(t.rowCount(), 4);
        for (int n = 1; n <= 3; ++n) {
            t.addRow();
            for (int c = 1; c <= 8; ++c)
                t.cell(n + 3, c).setText(QStringLiteral("%1-%2").arg(n).arg(c));
        }
        EXPECT_EQ(t.rowCount(), 7);
        EXPECT_EQ(t.cellCount(7), 8);
        EXPECT_EQ(t.cell(7, 3).text(), QString());   // the copy of a filled row is empty
        t.deleteRow(7);
        doc.save();
    }
    Document doc = Document::open(path);
    Table &t = doc.table(1);
    EXPECT_EQ(t.rowCount(), 6);
    EXPECT_EQ(t.cell(3, 2).text(), QStringLiteral("成果登记号"));
    EXPECT_EQ(t.cell(4, 1).text(), QStringLiteral("1-1"));
    EXPECT_EQ(t.cell(6, 8).text(), QStringLiteral("3-8"));
}

TEST(Document, FindsAndReplacesTextSplitOverRuns)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("runs.docx"));
    test::writeDocx(path, "<w:p><w:r><w:rPr><w:b/></w:rPr><w:t>二、项目</w:t></w:r><w:r><w:t>简介</w:t></w:r></w:p>"
                          "<w:p><w:r><w:t>本项目名</w:t></w:r><w:r><w:t>称为</w:t></w:r><w:r><w:t>A&amp;B</w:t></w:r>"
                          "<w:r><w:t>，项目名称</w:t></w:r></w:p><w:p><w:r><w:t>正文</w:t></w:r></w:p>");
    Document doc = Document::open(path);
    EXPECT_TRUE(doc.contains(QStringLiteral("名称为A&B")));
    EXPECT_EQ(doc.replaceAll(QStringLiteral("项目名称"), QStringLiteral("成果名")), 2);
    EXPECT_EQ(doc.text(), QStringLiteral("二、项目简介\n本成果名为A&B，成果名\n正文"));
    // Removing a heading takes its paragraph mark with it.
    EXPECT_TRUE(doc.deleteFirstWithNext(QStringLiteral("二、项目简介")));
    EXPECT_EQ(doc.text(), QStringLiteral("本成果名为A&B，成果名\n正文"));
    EXPECT_FALSE(doc.deleteFirstWithNext(QStringLiteral("没有的文字")));
}

TEST(Document, TemplateBecomesDocument)
{
    QTemporaryDir dir;
    EXPECT_TRUE(Document::open(blankTemplate(kForm)).isTemplate());
    const QString out = fromTemplate(dir, kForm, QStringLiteral("djbmb999.docx"));
    const QByteArray types = readZipPart(out, QStringLiteral("[Content_Types].xml"));
    EXPECT_TRUE(types.contains("wordprocessingml.document.main+xml"));
    EXPECT_FALSE(types.contains("template.main+xml"));
    EXPECT_FALSE(Document::open(out).isTemplate());
    EXPECT_TRUE(test::zipHasPart(out, QStringLiteral("[Content_Types].xml")));
}

TEST(Document, MergedSummaryKeepsPictureListAndOwnNumbering)
{
    QTemporaryDir dir;
    // The summary: heading, a picture, a numbered list.
    const QString summary = dir.filePath(QStringLiteral("summary.docx"));
    const QByteArray drawing = test::pictureRun();
    test::writeDocx(summary,
                    "<w:p><w:r><w:t>二、项目简介</w:t></w:r></w:p><w:p>" + drawing +
                        "</w:p><w:p><w:pPr><w:pStyle w:val=\"ListItem\"/><w:numPr><w:ilvl w:val=\"0\"/>"
                        "<w:numId w:val=\"1\"/></w:numPr></w:pPr><w:r><w:t>第一点</w:t></w:r></w:p>"
                        "<w:p><w:pPr><w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"1\"/></w:numPr></w:pPr>"
                        "<w:r><w:t>第二点</w:t></w:r></w:p>",
                    {{QStringLiteral("word/media/image1.png"), tinyPng()},
                     {QStringLiteral("word/numbering.xml"), test::numberingXml(1, 0)},
                     {QStringLiteral("word/styles.xml"),
                      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:styles xmlns:w=\"http://schemas.openxmlformats.org/"
                      "wordprocessingml/2006/main\"><w:style w:type=\"paragraph\" w:styleId=\"ListItem\"><w:name "
                      "w:val=\"List Item\"/><w:basedOn w:val=\"Base\"/></w:style><w:style w:type=\"paragraph\" "
                      "w:styleId=\"Base\"><w:name w:val=\"Base\"/></w:style></w:styles>"}},
                    "<Relationship Id=\"rIdPic\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                    "relationships/image\" Target=\"media/image1.png\"/>"
                    "<Relationship Id=\"rIdNum\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                    "relationships/numbering\" Target=\"numbering.xml\"/>"
                    "<Relationship Id=\"rIdSty\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                    "relationships/styles\" Target=\"styles.xml\"/>",
                    "<Default Extension=\"png\" ContentType=\"image/png\"/>"
                    "<Override PartName=\"/word/numbering.xml\" ContentType=\"application/vnd.openxmlformats-"
                    "officedocument.wordprocessingml.numbering+xml\"/>");
    // The form: a list of its own under the same numId, and a table.
    const QString form = dir.filePath(QStringLiteral("form.docx"));
    test::writeDocx(form,
                    "<w:p><w:pPr><w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"1\"/></w:numPr></w:pPr><w:r>"
                    "<w:t>表前条目</w:t></w:r></w:p><w:tbl><w:tblGrid><w:gridCol w:w=\"5000\"/></w:tblGrid>"
                    "<w:tr><w:tc><w:p><w:r><w:t>项目简介</w:t></w:r></w:p></w:tc></w:tr>"
                    "<w:tr><w:tc><w:p><w:r><w:t>旧内容</w:t></w:r></w:p></w:tc></w:tr></w:tbl>",
                    {{QStringLiteral("word/numbering.xml"), test::numberingXml(1, 0)}},
                    "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                    "relationships/numbering\" Target=\"numbering.xml\"/>",
                    "<Override PartName=\"/word/numbering.xml\" ContentType=\"application/vnd.openxmlformats-"
                    "officedocument.wordprocessingml.numbering+xml\"/>");
    {
        Document src = Document::open(summary);
        ASSERT_TRUE(src.deleteFirstWithNext(QStringLiteral("二、项目简介")));
        Document doc = Document::open(form);
        doc.insertBody(src, doc.table(1).cell(2, 1), CellInsert::Replace);
        doc.save();
    }
    Document doc = Document::open(form);
    EXPECT_EQ(doc.table(1).cell(2, 1).text(), QStringLiteral("\n第一点\n第二点"));

    const QString xml = QString::fromUtf8(readZipPart(form, QStringLiteral("word/document.xml")));
    const QString rels = QString::fromUtf8(readZipPart(form, QStringLiteral("word/_rels/document.xml.rels")));
    const QString numbering = QString::fromUtf8(readZipPart(form, QStringLiteral("word/numbering.xml")));
    const QString styles = QString::fromUtf8(readZipPart(form, QStringLiteral("word/styles.xml")));
    // The picture's relationship points at a copied media part.
    const auto embed = QRegularExpression(QStringLiteral("r:embed=\"([^\"]+)\"")).match(xml);
    ASSERT_TRUE(embed.hasMatch());
    const auto rel = QRegularExpression(QStringLiteral("Id=\"%1\"[^>]*Target=\"([^\"]+)\"").arg(embed.captured(1))).match(rels);
    ASSERT_TRUE(rel.hasMatch()) << rels.toStdString();
    const QByteArray media = readZipPart(form, QStringLiteral("word/") + rel.captured(1));
    EXPECT_EQ(media, tinyPng());
    EXPECT_TRUE(readZipPart(form, QStringLiteral("[Content_Types].xml")).contains("Extension=\"png\""));
    // Two lists, two definitions: the form's own keeps numId 1.
    EXPECT_EQ(numbering.count(QStringLiteral("<w:num ")), 2);
    EXPECT_EQ(numbering.count(QStringLiteral("<w:abstractNum ")), 2);
    EXPECT_TRUE(numbering.contains(QStringLiteral("<w:num w:numId=\"2\"><w:abstractNumId w:val=\"1\"/>")));
    EXPECT_EQ(xml.count(QStringLiteral("<w:numId w:val=\"1\"/>")), 1);
    EXPECT_EQ(xml.count(QStringLiteral("<w:numId w:val=\"2\"/>")), 2);
    // The list style came along with the style it is based on.
    EXPECT_TRUE(styles.contains(QStringLiteral("w:styleId=\"ListItem\"")));
    EXPECT_TRUE(styles.contains(QStringLiteral("w:styleId=\"Base\"")));
}

TEST(Document, MergesAfterTheFirstLineOfACellAndAtTheEnd)
{
    QTemporaryDir dir;
    const QString part = dir.filePath(QStringLiteral("part.docx"));
    test::writeDocx(part, "<w:p><w:r><w:t>甲</w:t></w:r></w:p><w:tbl><w:tblGrid><w:gridCol w:w=\"100\"/></w:tblGrid>"
                          "<w:tr><w:tc><w:p><w:r><w:t>乙</w:t></w:r></w:p></w:tc></w:tr></w:tbl>");
    const QString out = fromTemplate(dir, QStringLiteral("templete/tempqolva/DJ_ZGXMB.dotx"), QStringLiteral("3.docx"));
    {
        Document src = Document::open(part);
        Document doc = Document::open(out);
        doc.table(1).cell(3, 1).setText(QStringLiteral("已有："));
        doc.insertBody(src, doc.table(1).cell(3, 1), CellInsert::AtEndOfFirstLine);
        doc.appendBody(src);
        EXPECT_EQ(doc.tableCount(), 2);
        doc.save();
    }
    Document doc = Document::open(out);
    EXPECT_EQ(doc.table(1).cell(3, 1).text(), QStringLiteral("已有：甲\n乙\n"));
    ASSERT_EQ(doc.tableCount(), 2);
    EXPECT_EQ(doc.table(2).cell(1, 1).text(), QStringLiteral("乙"));
}

TEST(Document, SplitCellGivesEachRowItsCells)
{
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("djbb_print.docx"));
    QFile::copy(blankTemplate(QStringLiteral("templete/bbSAMPLE.docx")), out);
    {
        Document doc = Document::open(out);
        Table &t = doc.table(1);
        t.splitCell(2, 1, 4);
        t.splitCell(3, 1, 4);
        const QStringList heads{QStringLiteral("序号"), QStringLiteral("项目名称"), QStringLiteral("成果登记号"),
                                QStringLiteral("年度")};
        for (int k = 0; k < 4; ++k)
            t.cell(2, k + 1).setText(heads[k]);
        t.cell(3, 1).setText(QStringLiteral("1"));
        t.addRow();
        t.cell(4, 2).setText(QStringLiteral("第二项"));
        doc.save();
    }
    Document doc = Document::open(out);
    Table &t = doc.table(1);
    EXPECT_EQ(t.cellCount(1), 1);
    EXPECT_EQ(t.cellCount(2), 4);
    EXPECT_EQ(t.cellCount(3), 4);
    EXPECT_EQ(t.cellCount(4), 4);
    EXPECT_EQ(t.cell(2, 3).text(), QStringLiteral("成果登记号"));
    EXPECT_EQ(t.cell(4, 2).text(), QStringLiteral("第二项"));
    const QByteArray xml = readZipPart(out, QStringLiteral("word/document.xml"));
    EXPECT_EQ(xml.count("<w:gridCol "), 4);
    EXPECT_TRUE(xml.contains("<w:gridSpan w:val=\"4\"/>"));   // row 1 spans the new grid
}

TEST(Document, FailedSaveLeavesTheOldFile)
{
    QTemporaryDir dir;
    const QString path = fromTemplate(dir, kSummary, QStringLiteral("0.docx"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray before = f.readAll();
    f.close();
    Document doc = Document::open(path);
    doc.table(1).cell(4, 3).setText(QStringLiteral("新内容"));
    doc::testing::failNextSave();
    EXPECT_THROW(doc.save(), DocError);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("0.docx")});
    // Not a document at all: a clear message, no crash.
    QFile bad(dir.filePath(QStringLiteral("bad.docx")));
    bad.open(QIODevice::WriteOnly);
    bad.write("plain text");
    bad.close();
    EXPECT_THROW(Document::open(bad.fileName()), DocError);
    // A target the system refuses (its folder is a file, for root too): the
    // system's reason in Chinese.
    const QString underFile = bad.fileName() + QStringLiteral("/1.docx");
    try {
        doc.saveAs(underFile);
        ADD_FAILURE() << "saved";
    } catch (const DocError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("文档“%1”保存失败：路径中有一部分不是文件夹").arg(QDir::toNativeSeparators(underFile)));
    }
}

// Export of highlighted projects into the two award programs' databases and
// document folders.
#include "exchange/awardexport.h"

#include "app/datafiles.h"
#include "app/globals.h"
#include "platform/db/database.h"
#include "platform/doc/document.h"
#include "platform/doc/wordprocessor.h"
#include "platform/paths/programfolder.h"
#include "platform/ui/clock.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/messagebox.h"
#include "support/testsupport.h"
#include "unit/doc/docfixtures.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSqlRecord>

using namespace qolva;
using qolva::project_form::ProjectKey;

namespace {

// Builds a QString from a UTF-8 literal; the Chinese names, units and expected messages in these
// tests all pass through it.
QString S(const char *s) { return QString::fromUtf8(s); }

// The department stored in every project that Fixture::add creates; the expected export rows carry
// it as ZG_BM "A01" and keep the name itself in ZG_BMMC.
const QString kDept = S("国家国防科技工业局"); // code A01
// Document folders relative to the program folder root. VESKAR's documents are expected under this
// one and NOLDRI's under the PEXU one below, each named <number>_02.doc.
const QString kVeskarDoc = QStringLiteral("NonceData/xm_doc");
const QString kNoldriDoc = QStringLiteral("PEXU/NonceData/xm_doc");

// A summary as the project windows store it: the heading, a line of text, a
// picture and a numbered list.
QByteArray summaryWithPictureAndList(const QString &dir)
{
    // Writes the summary to dir/summary.docx and returns its bytes for XMJJ. Its four paragraphs
    // are a heading, a sentence, a picture run and an item on list numId 1. The export is expected
    // to drop the heading, so the cell reads the sentence, an empty line where the picture
    // paragraph was, then the list text.
    return test::writeSummaryDocx(dir + QStringLiteral("/summary.docx"),
                                  "<w:p><w:r><w:t>二、项目简介</w:t></w:r></w:p>"
                                  "<w:p><w:r><w:t>本项目研制了新型雷达。</w:t></w:r></w:p><w:p>" + test::pictureRun() +
                                      "</w:p><w:p><w:pPr><w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"1\"/>"
                                      "</w:numPr></w:pPr><w:r><w:t>第一点</w:t></w:r></w:p>",
                                  test::pngImage(2, 2));
}

// Per-test setup: a program folder with the sibling award databases, the document folders, a fixed
// day and one extra code row. Each test builds its own instance, and the destructor resets the
// fixed day by passing an invalid QDate.
struct Fixture {
    test::ProgramFolder folder;
    QStringList progress;

    // With bothFolders false the NOLDRI document folder is never made. Tests use this to show that
    // an export or a cleanup with no NOLDRI work leaves that folder absent.
    explicit Fixture(bool bothFolders = true)
    {
        folder.addSiblings();
        QDir().mkpath(folder.root() + QLatin1Char('/') + kVeskarDoc);
        if (bothFolders)
            QDir().mkpath(folder.root() + QLatin1Char('/') + kNoldriDoc);
        // Keeps date-dependent values steady; the expected export rows carry XM_SBND 2020.
        setFixedToday(QDate(2020, 6, 15));
        db::Connection c(gConnString);
        // Adds one more row to the code table DJCG_CODE_ZD_14 of the current database; no project
        // added by these tests uses that department.
        c.exec(QStringLiteral("INSERT INTO DJCG_CODE_ZD_14 (ID, code, exp, Code_Comment) VALUES (99, 'Z99', '测试部门', 'ABC')"));
    }
    ~Fixture() { setFixedToday(QDate()); }

    // siblingProjectDbPath(false) is the VESKAR database and true is the NOLDRI one, as the rows
    // expected for each award confirm.
    QString veskar() const { return siblingProjectDbPath(false); }
    QString noldri() const { return siblingProjectDbPath(true); }

    // A project with a number, its award, persons and units; the secrecy
    // level, unit nature and department have codes.
    void add(const QString &name, const QString &unit, const QVariant &number, const QString &award = QString(),
             const QString &persons = S("张三、李四"), const QString &units = S("甲单位"))
    {
        // insertProject makes the record, and the UPDATE then fills the fields the export maps.
        // The award picks the target: empty or 进步奖 goes to VESKAR with XH_XM 01, and 发明奖 goes to
        // NOLDRI with 02. Persons and units are lists split on 、.
        test::insertProject(gConnString, name, unit);
        db::Connection c(gConnString);
        // Coded values and their expected export: secrecy 秘密 becomes CG_MJ 03, task source 部门计划
        // becomes RW_LY B, and nature 企业 gives DW_XZ C on the applying unit. YY_FW is bound NULL
        // so the tests can show it comes out as empty text.
        c.exec(QStringLiteral("UPDATE JCSJB SET XH_CGDJH=?, BZHU2=?, RYS=?, DWS=?, ZG_BM=?, XZ_DW=?, CG_MJ=?, "
                              "RW_LY=?, YY_FW=?, YY_QK=? WHERE MC_XMZ=? AND MC_DW=?"),
               {number, award, persons, units, kDept, S("企业"), S("秘密"), S("部门计划"), QVariant(), QVariant(),
                name, unit});
    }
    // The column name is spliced into the SQL, so callers pass only fixed names. The WHERE clause
    // matches on name alone, so every record with that name changes.
    void set(const QString &name, const QString &column, const QVariant &value)
    {
        db::Connection c(gConnString);
        c.exec(QStringLiteral("UPDATE JCSJB SET %1=? WHERE MC_XMZ=?").arg(column), {value, name});
    }
    // An UPDATE only: a project whose XMJJ row was deleted still has no summary afterwards.
    void setSummary(const QString &name, const QByteArray &bytes)
    {
        db::Connection c(gConnString);
        c.exec(QStringLiteral("UPDATE XMJJ SET JS_SM=? WHERE MC_XMZ=?"), {bytes, name});
    }

    // Runs the export on the given keys and appends each progress text to progress in call order.
    // Tests can then check what was shown and that the last entry is empty.
    exchange::AwardExportResult run(const QList<ProjectKey> &keys)
    {
        return exchange::exportToAwardDatabases(keys, [this](const QString &t) { progress << t; });
    }
    // The path where the export should put a project's document. For example, doc(kVeskarDoc,
    // "2020GFK001") gives <root>/NonceData/xm_doc/2020GFK001_02.doc.
    QString doc(const QString &folderRel, const QString &number) const
    {
        return folder.root() + QLatin1Char('/') + folderRel + QLatin1Char('/') + number + QStringLiteral("_02.doc");
    }
};

// The texts of every message box the ui testing layer recorded, in the order shown. Tests compare
// the whole list, so an extra or missing message fails.
QStringList texts()
{
    QStringList out;
    for (const auto &m : ui::testing::messages())
        out << m.text;
    return out;
}

// Returns the first column of the first row as text; a NULL comes back as an empty string.
QString value(const QString &db, const QString &sql, const QVariantList &binds = {})
{
    db::Connection c(db);
    return c.scalar(sql, binds).toString();
}

// Returns each row as its fields joined by '|'. NULL and empty text both print as nothing, so the
// export test asks SQL directly with IS NULL where the difference matters.
QStringList rows(const QString &db, const QString &sql)
{
    QStringList out;
    db::Connection c(db);
    QSqlQuery q = c.exec(sql);
    while (q.next()) {
        QStringList fields;
        for (int i = 0; i < q.record().count(); ++i)
            fields << q.value(i).toString();
        out << fields.join(QLatin1Char('|'));
    }
    return out;
}

// Every table's layout and rows, in a fixed order.
QStringList dump(const QString &db)
{
    // Lists the schema first, then each table's rows by rowid. Equal dumps taken before and after
    // a run show that neither layout nor data changed.
    QStringList out = rows(db, QStringLiteral("SELECT type, name, sql FROM sqlite_master ORDER BY type, name"));
    for (const QString &t : rows(db, QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' ORDER BY name")))
        out << rows(db, QStringLiteral("SELECT * FROM \"%1\" ORDER BY rowid").arg(t));
    return out;
}

int count(const QString &db, const QString &sql) { return test::countRows(db, sql); }

QStringList filesUnder(const QString &root)
{
    QStringList out;
    // Hidden files are included so dot-named leftovers such as .qolva-award-7.tmp are seen. Paths
    // are relative to root and sorted, so the lists compare whatever order the directory gives.
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(root).relativeFilePath(it.next());
    out.sort();
    return out;
}

// The keys of addThree's three projects, each matched by name and unit together.
const QList<ProjectKey> kABC = {{S("雷达项目"), S("第一研究所")}, {S("发明项目"), S("第'二所")}, {S("无简介项目"), S("第三所")}};

// The three projects of most tests: one to VESKAR with a summary holding a
// picture and a list, one "发明奖" with "'" in name and unit, one without a
// summary row.
void addThree(Fixture &f, const QString &dir)
{
    // "甲、、乙" has an empty middle entry, which the export keeps as person 2 with an empty name. The
    // unit list also names the applying unit itself, so that unit's row gets the project's codes.
    f.add(S("雷达项目"), S("第一研究所"), S("2020GFK001"), QString(), S("甲、、乙"), S("共同单位、第一研究所"));
    f.setSummary(S("雷达项目"), summaryWithPictureAndList(dir));
    f.add(S("发明项目"), S("第'二所"), S("2020GFK002"), S("发明奖"), S("丙"), S("共同单位"));
    // 进步奖 still goes to VESKAR. The NULL persons value is expected back as empty RYS text.
    f.add(S("无简介项目"), S("第三所"), S("2020GFK003"), S("进步奖"), QString(), S("共同单位"));
    db::Connection c(gConnString);
    // Removing the summary row makes this project export the blank summary document.
    c.exec(QStringLiteral("DELETE FROM XMJJ WHERE MC_XMZ=?"), {S("无简介项目")});
}

} // namespace

TEST(AwardExport, NothingHighlightedChangesNothing)
{
    Fixture f;
    f.add(S("雷达项目"), S("第一研究所"), S("2020GFK001"));
    // The project carries a DC_BJ mark but no key is given. The command reports that nothing is
    // selected, and the equal dumps show the mark stays.
    f.set(S("雷达项目"), QStringLiteral("DC_BJ"), 1);
    const QStringList before = dump(gConnString);
    // With an empty key list the command returns false, shows one information message and sends no
    // progress.
    EXPECT_FALSE(exchange::awardExportCommand({}, [&](const QString &t) { f.progress << t; }));
    ASSERT_EQ(ui::testing::messages().size(), 1);
    const auto &m = ui::testing::messages().first();
    EXPECT_EQ(m.text, S("没有选中项目，请您选择"));
    EXPECT_EQ(m.title, S("没选中项目"));
    EXPECT_EQ(m.icon, ui::Icon::Information);
    EXPECT_EQ(dump(gConnString), before);
    EXPECT_TRUE(f.progress.isEmpty());
}

TEST(AwardExport, ProjectsGoToTheDatabaseOfTheirAward)
{
    Fixture f;
    QTemporaryDir dir;
    addThree(f, dir.path());
    // A stale mark on a project that is not highlighted does not export it.
    f.add(S("旧标记项目"), S("第四所"), S("2020GFK004"));
    // This project is marked with DC_BJ but is absent from kABC, so it must not be exported; its
    // mark is still cleared with the others.
    f.set(S("旧标记项目"), QStringLiteral("DC_BJ"), 1);
    {
        db::Connection c(gConnString);
        // Puts a row in the scratch table DCWCR. scratch() captures the layout and rows of DCWCR
        // and DCDWS, so the test can show the export leaves both as it found them.
        c.exec(QStringLiteral("INSERT INTO DCWCR (NO_WCR, XM) VALUES ('1', '旧行')"));
    }
    const auto scratch = [] {
        return rows(gConnString, QStringLiteral("SELECT sql FROM sqlite_master WHERE name IN ('DCWCR','DCDWS')")) +
               rows(gConnString, QStringLiteral("SELECT * FROM DCWCR")) + rows(gConnString, QStringLiteral("SELECT * FROM DCDWS"));
    };
    const QStringList scratchBefore = scratch();
    // A temporary document left by an export that was killed goes.
    QFile left(f.folder.root() + QStringLiteral("/NonceData/xm_doc/.qolva-award-7.tmp"));
    // A temporary name of the kind the export uses. It is gone afterwards, since the folder then
    // lists only the two new documents.
    ASSERT_TRUE(left.open(QIODevice::WriteOnly));
    left.close();

    const auto r = f.run(kABC);

    ASSERT_TRUE(r.committed) << texts().join(QLatin1Char('\n')).toStdString();
    // 雷达项目 and 无简介项目 go to VESKAR and 发明项目 goes to NOLDRI, hence 2 and 1.
    EXPECT_EQ(texts(), QStringList{S("共有 2 个项目导出到VESKAR数据库，1 个项目导出到NOLDRI数据库！")});
    EXPECT_EQ(ui::testing::messages().last().title, S("导出完成"));
    // VESKAR rows expected: XH_XM 01, secrecy 03, task source B, department A01 with its name, the
    // person and unit lists as stored, and year 2020. XM_SFYY and YY_FW come out empty.
    EXPECT_EQ(rows(f.veskar(), QStringLiteral("SELECT XH_CGDJH, XH_XM, MC_XMZ, SB_DW, CG_MJ, XM_SFYY, RW_LY, YY_FW, ZG_BM, "
                                              "ZG_BMMC, RYS, DWS, XM_SBND FROM KJCG_DATA_XMJB ORDER BY rowid")),
              (QStringList{S("2020GFK001|01|雷达项目|第一研究所|03||B||A01|国家国防科技工业局|甲、、乙|共同单位、第一研究所|2020"),
                           S("2020GFK003|01|无简介项目|第三所|03||B||A01|国家国防科技工业局||共同单位|2020")}));
    // The NOLDRI row carries XH_XM 02 and keeps the apostrophe in name and unit as stored.
    EXPECT_EQ(rows(f.noldri(), QStringLiteral("SELECT XH_CGDJH, XH_XM, MC_XMZ, SB_DW FROM KJCG_DATA_XMJB")),
              QStringList{S("2020GFK002|02|发明项目|第'二所")});
    // "甲、、乙" becomes three persons numbered 1, 2 and 3, with the empty middle entry kept.
    EXPECT_EQ(rows(f.veskar(), QStringLiteral("SELECT XH_CGDJH, NO_WCR, XM, XM_SBND FROM KJCG_DATA_WCR ORDER BY rowid")),
              (QStringList{S("2020GFK001|1|甲|2020"), S("2020GFK001|2||2020"), S("2020GFK001|3|乙|2020")}));
    EXPECT_EQ(rows(f.noldri(), QStringLiteral("SELECT XH_CGDJH, NO_WCR, XM FROM KJCG_DATA_WCR")),
              QStringList{S("2020GFK002|1|丙")});
    // Two VESKAR projects name the same unit: two relations, one unit row.
    EXPECT_EQ(rows(f.veskar(), QStringLiteral("SELECT XH_CGDJH, DW_MC, NO_WCDW, XM_SBND FROM RELATION_XM_WCDW ORDER BY rowid")),
              (QStringList{S("2020GFK001|共同单位|1|2020"), S("2020GFK001|第一研究所|2|2020"),
                           S("2020GFK003|共同单位|1|2020")}));
    // The applying unit of an exported project carries its codes.
    EXPECT_EQ(rows(f.veskar(), QStringLiteral("SELECT DW_MC, ZG_BM, DW_XZ FROM KJCG_DATA_WCDW ORDER BY rowid")),
              (QStringList{S("共同单位||"), S("第一研究所|A01|C")}));
    // NOLDRI gets only 共同单位, the one unit listed. The applying unit 第'二所 is not in the list, so it
    // gets no unit row.
    EXPECT_EQ(rows(f.noldri(), QStringLiteral("SELECT DW_MC FROM KJCG_DATA_WCDW")), QStringList{S("共同单位")});
    // Null in the project, or no code, is written as the empty text.
    for (const QString &db : {f.veskar(), f.noldri()})
        EXPECT_EQ(count(db, QStringLiteral("SELECT 1 FROM KJCG_DATA_XMJB WHERE XM_SFYY IS NULL OR YY_FW IS NULL OR RYS IS NULL "
                                           "UNION ALL SELECT 1 FROM KJCG_DATA_WCDW WHERE ZG_BM IS NULL OR DW_XZ IS NULL "
                                           "UNION ALL SELECT 1 FROM KJCG_DATA_WCR WHERE XM IS NULL")),
                  0);

    // Marks, SB_BJ and the scratch tables.
    EXPECT_EQ(count(gConnString, QStringLiteral("SELECT 1 FROM JCSJB WHERE DC_BJ<>0")), 0);
    // No DC_BJ mark is left on any record, the stale one included. SB_BJ is set only on the three
    // projects exported, in insertion order.
    EXPECT_EQ(rows(gConnString, QStringLiteral("SELECT MC_XMZ FROM JCSJB WHERE SB_BJ<>0 ORDER BY rowid")),
              (QStringList{S("雷达项目"), S("发明项目"), S("无简介项目")}));
    EXPECT_EQ(scratch(), scratchBefore);
    // The last progress text is empty, and one progress line names the third project with the
    // exact spacing checked here.
    EXPECT_EQ(f.progress.last(), QString());
    EXPECT_TRUE(f.progress.contains(S("正在导出项目  3   的基本信息")));

    // Each document lies in the folder of its project's database.
    EXPECT_EQ(filesUnder(f.folder.root() + QStringLiteral("/NonceData/xm_doc")),
              (QStringList{S("2020GFK001_02.doc"), S("2020GFK003_02.doc")}));
    EXPECT_EQ(filesUnder(f.folder.root() + QStringLiteral("/PEXU/NonceData/xm_doc")), QStringList{S("2020GFK002_02.doc")});
    // The exported document is no longer a template. Cell (3,1) of its first table holds the
    // summary without its heading, and the picture and the numbering definitions survive in the
    // package.
    doc::Document d = doc::Document::open(f.doc(kVeskarDoc, S("2020GFK001")));
    EXPECT_FALSE(d.isTemplate());
    EXPECT_EQ(d.table(1).cell(3, 1).text(), S("本项目研制了新型雷达。\n\n第一点"));
    EXPECT_FALSE(d.contains(S("二、项目简介")));
    EXPECT_FALSE(test::readZipPart(d.path(), QStringLiteral("word/media/merged1_image1.png")).isEmpty());
    EXPECT_TRUE(test::readZipPart(d.path(), QStringLiteral("word/document.xml")).contains("<w:drawing>"));
    EXPECT_TRUE(test::readZipPart(d.path(), QStringLiteral("word/numbering.xml")).contains("w:abstractNum"));
    // No summary row: the blank summary.
    doc::Document blank = doc::Document::open(f.doc(kVeskarDoc, S("2020GFK003")));
    // The blank summary gives a document with a single table.
    EXPECT_EQ(blank.tableCount(), 1);
}

// The award programs' databases are theirs: two exports leave the header
// fields that a program keeps for itself (its schema version in the user
// version, its application id) as they were.
TEST(AwardExport, TheAwardDatabasesKeepTheirHeaderFields)
{
    Fixture f;
    QTemporaryDir dir;
    addThree(f, dir.path());
    // Bytes 60 to 71 of an SQLite file hold the user version, the incremental-vacuum field and the
    // application id. An unreadable file gives an empty array.
    const auto header = [](const QString &db) {
        QFile file(db);
        return file.open(QIODevice::ReadOnly) ? file.read(72).mid(60) : QByteArray();
    };
    {
        db::Connection c(f.veskar());
        // A nonzero user version, so a reset to zero would show in the comparison.
        c.exec(QStringLiteral("PRAGMA user_version = 7"));
    }
    const QByteArray veskarBefore = header(f.veskar());
    const QByteArray noldriBefore = header(f.noldri());
    // Makes sure the VESKAR file is long enough to hold all 12 header bytes.
    ASSERT_EQ(veskarBefore.size(), 12);

    ASSERT_TRUE(f.run(kABC).committed) << texts().join(QLatin1Char('\n')).toStdString();
    // A second export appends to NOLDRI, which already holds a row, so the check also covers
    // writing into a database that has data.
    f.add(S("第二次导出"), S("第四所"), S("2020GFK004"), S("发明奖"));
    ASSERT_TRUE(f.run({{S("第二次导出"), S("第四所")}}).committed) << texts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(count(f.noldri(), QStringLiteral("SELECT 1 FROM KJCG_DATA_XMJB")), 2);

    EXPECT_EQ(header(f.veskar()), veskarBefore);
    EXPECT_EQ(header(f.noldri()), noldriBefore);
}

// What an export that did not end left in the document folders goes by the
// names the export writes, and by no other: the award programs' own files
// stay, and a folder that is not there stays absent.
TEST(AwardExport, LeftoverTemporaryDocumentsGoByTheirExactNames)
{
    Fixture f(false);
    const QString veskarDocs = f.folder.root() + QLatin1Char('/') + kVeskarDoc;
    // Each of these only looks like a leftover: an empty digit part, a leading zero, an extra
    // suffix, a letter, an award program's own document, and a name without the leading dot. All
    // of them stay.
    const QStringList kept = {S(".qolva-award-.tmp"), S(".qolva-award-007.tmp"), S(".qolva-award-1.tmp.bak"),
                              S(".qolva-award-x.tmp"), S("2020GFK001_02.doc"), S("qolva-award-2.tmp")};
    // Only .qolva-award-0.tmp and .qolva-award-12.tmp match the export's names exactly, and these
    // two are the ones removed.
    for (const QString &name : kept + QStringList{S(".qolva-award-0.tmp"), S(".qolva-award-12.tmp")}) {
        QFile file(veskarDocs + QLatin1Char('/') + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }

    exchange::removeLeftoverAwardDocuments();

    QStringList expected = kept;
    expected.sort();
    EXPECT_EQ(filesUnder(veskarDocs), expected);
    EXPECT_FALSE(QFileInfo::exists(f.folder.root() + QLatin1Char('/') + kNoldriDoc));
}

// The documents a killed export put in place, named by its record: while
// the award database cannot be read they stay, and so does the record; the
// next settling that can read it takes away those without rows, then the
// record.
TEST(AwardExport, PlacedDocumentsWaitForAReadableAwardDatabase)
{
    Fixture f(false);
    // The record of placed documents sits at the program folder root. Here it has one entry naming
    // 2020GFK001, which matches the document made in the VESKAR folder below.
    const QString record = f.folder.root() + S("/.qolva-award-placed");
    {
        QFile file(record);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[[0,\"2020GFK001\"]]\n");
    }
    const QString placed = f.doc(kVeskarDoc, S("2020GFK001"));
    {
        QFile file(placed);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const QString aside = f.veskar() + S(".saved");
    // The real VESKAR database is moved aside and replaced by 4096 bytes of 'x', which cannot be
    // read as a database.
    ASSERT_TRUE(QFile::rename(f.veskar(), aside));
    {
        QFile file(f.veskar());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(4096, 'x'));
    }

    // While VESKAR cannot be read, both the placed document and the record stay.
    exchange::removeLeftoverAwardDocuments();
    EXPECT_TRUE(QFileInfo::exists(placed));
    EXPECT_TRUE(QFileInfo::exists(record));

    ASSERT_TRUE(QFile::remove(f.veskar()));
    // With the database back, VESKAR has no row for 2020GFK001, so the placed document goes and
    // then the record goes.
    ASSERT_TRUE(QFile::rename(aside, f.veskar()));
    exchange::removeLeftoverAwardDocuments();
    EXPECT_FALSE(QFileInfo::exists(placed));
    EXPECT_FALSE(QFileInfo::exists(record));
}

TEST(AwardExport, RowDetails)
{
    Fixture f;
    const QString longName = QString(35, QChar(0x738B)); // 35 × 王
    // The persons split into 35 王, " 赵 " and " " plus 35 王. Cutting to 30 and then trimming gives
    // 30 王, 赵 and 29 王, because the leading blank used one of the 30.
    f.add(S("甲"), S("第一所"), S("2020GFK011"), QString(), longName + S("、 赵 、 ") + longName, S("ABC单位、新单位"));
    // A secrecy level with no code is written as empty CG_MJ.
    f.set(S("甲"), QStringLiteral("CG_MJ"), S("没有这个密级"));
    f.add(S("乙"), S("新单位"), S("2020GFK012"), QString(), S("赵"), S("新单位"));
    // 大专院校 is expected as DW_XZ B on 新单位, which is the applying unit of 乙.
    f.set(S("乙"), QStringLiteral("XZ_DW"), S("大专院校"));
    {
        db::Connection c(f.veskar());
        // The target already has abc单位 in lower case. ABC单位 matches it, so no new row is added and
        // its X and Y stay.
        c.exec(QStringLiteral("INSERT INTO KJCG_DATA_WCDW (DW_MC, ZG_BM, DW_XZ) VALUES ('abc单位', 'X', 'Y')"));
    }
    ASSERT_TRUE(f.run({{S("甲"), S("第一所")}, {S("乙"), S("新单位")}}).committed);
    // Cut to 30 characters first, then trimmed: a leading blank counts among the 30.
    EXPECT_EQ(rows(f.veskar(), QStringLiteral("SELECT XM FROM KJCG_DATA_WCR WHERE XH_CGDJH='2020GFK011' ORDER BY rowid")),
              (QStringList{QString(30, QChar(0x738B)), S("赵"), QString(29, QChar(0x738B))}));
    EXPECT_EQ(value(f.veskar(), QStringLiteral("SELECT CG_MJ FROM KJCG_DATA_XMJB WHERE XH_CGDJH='2020GFK011'")), QString());
    // A unit the target knows (letter case aside) stays as it was; a new one
    // that is an applying unit carries that project's codes.
    EXPECT_EQ(rows(f.veskar(), QStringLiteral("SELECT DW_MC, ZG_BM, DW_XZ FROM KJCG_DATA_WCDW ORDER BY rowid")),
              (QStringList{S("abc单位|X|Y"), S("新单位|A01|B")}));
    // 甲 lists two units and 乙 lists one, hence three relations. 甲's applying unit 第一所 is not
    // listed and adds none.
    EXPECT_EQ(count(f.veskar(), QStringLiteral("SELECT 1 FROM RELATION_XM_WCDW")), 3);
}

TEST(AwardExport, NumberPrompt)
{
    // Each case queues answers and typed inputs, then checks the messages after the question, the
    // number stored in JCSJB and whether the export committed.
    struct Case {
        const char *label;
        QVariant stored;
        QList<ui::Answer> answers;
        QStringList inputs;
        QStringList messages; // after the first question
        QString number;       // stored afterwards
        bool exported;
    };
    const QString question = S("申请单位为“第一所”的项目“X”登记号为空，是否输入登记号");
    const QString done = S("共有 1 个项目导出到VESKAR数据库！");
    // A typed number is upper-cased. A malformed one shows the rule message and asks again. One
    // held by another project is refused and nothing is exported. A single blank counts as no
    // number. Refusing the question leaves the project out.
    const QList<Case> cases = {
        {"lower case typed", QVariant(), {ui::Answer::Yes}, {S("2020abc001")}, {done}, S("2020ABC001"), true},
        {"malformed, then asked again", QVariant(), {ui::Answer::Yes, ui::Answer::Yes}, {S("20x"), S("2020ABC002")},
         {S("成果登记号不符合编码规则！"), question, done}, S("2020ABC002"), true},
        {"held by another project", QVariant(), {ui::Answer::Yes}, {S("2020ABC777")},
         {S("登记号已存在,不能重复填入"), S("没有可导出的项目！")}, QString(), false},
        {"blank counts as empty", S(" "), {ui::Answer::Yes}, {S("2020ABC003")}, {done}, S("2020ABC003"), true},
        {"refused", QVariant(), {ui::Answer::No}, {}, {S("项目“X”登记号为空，不能导出到报奖励数据库"), S("没有可导出的项目！")},
         QString(), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        Fixture f;
        f.add(S("X"), S("第一所"), c.stored);
        // This other project holds 2020ABC777, the number the duplicate case types.
        f.add(S("其他"), S("第二所"), S("2020ABC777"));
        // Answers and inputs are queued before the export runs and are used in order.
        for (ui::Answer a : c.answers)
            ui::testing::setNextAnswer(a);
        for (const QString &in : c.inputs)
            ui::testing::queueInput(in);
        const auto r = f.run({{S("X"), S("第一所")}});
        EXPECT_EQ(texts(), QStringList{question} + c.messages);
        const auto &q = ui::testing::messages().first();
        EXPECT_EQ(q.title, S("信息提示"));
        EXPECT_EQ(q.icon, ui::Icon::None);
        EXPECT_EQ(q.buttons, ui::Buttons::YesNo);
        // The input dialog's title and filter text are checked only in cases where something was
        // typed.
        if (!c.inputs.isEmpty()) {
            const auto &box = ui::testing::dialogCalls().first();
            EXPECT_EQ(box.title, S("QOLVA2020版"));
            EXPECT_EQ(box.filter, S("登记号为空请输入登记号                       登记号只能为大写字母和数字 "));
        }
        EXPECT_EQ(value(gConnString, QStringLiteral("SELECT XH_CGDJH FROM JCSJB WHERE MC_XMZ='X'")).trimmed(), c.number);
        EXPECT_EQ(r.committed, c.exported);
        // Whatever the outcome, no DC_BJ mark is left.
        EXPECT_EQ(count(gConnString, QStringLiteral("SELECT 1 FROM JCSJB WHERE DC_BJ<>0")), 0);
    }
}

TEST(AwardExport, RecordsSharingAKeyAreAskedOnce)
{
    // Two records share a name and unit and have no number. The question is asked once and the
    // answer applies to both, so Yes numbers both and No numbers neither.
    for (ui::Answer a : {ui::Answer::Yes, ui::Answer::No}) {
        Fixture f;
        f.add(S("X"), S("第一所"), QVariant());
        f.add(S("X"), S("第一所"), QVariant());
        ui::testing::setNextAnswer(a);
        ui::testing::queueInput(S("2020ABC001"));
        f.run({{S("X"), S("第一所")}});
        EXPECT_EQ(texts().count(S("申请单位为“第一所”的项目“X”登记号为空，是否输入登记号")), 1);
        EXPECT_EQ(count(gConnString, QStringLiteral("SELECT 1 FROM JCSJB WHERE XH_CGDJH='2020ABC001'")),
                  a == ui::Answer::Yes ? 2 : 0);
    }
}

TEST(AwardExport, ProjectAlreadyInAnAwardDatabaseIsLeftOut)
{
    Fixture f;
    QTemporaryDir dir;
    addThree(f, dir.path());
    {
        db::Connection c(f.veskar());
        // VESKAR holds the number in lower case, so the existence check ignores case. NOLDRI holds
        // all three numbers, so each project is checked in both databases, not only its own
        // target.
        c.exec(QStringLiteral("INSERT INTO KJCG_DATA_XMJB (XH_CGDJH) VALUES ('2020gfk001')"));
        db::Connection n(f.noldri());
        n.exec(QStringLiteral("INSERT INTO KJCG_DATA_XMJB (XH_CGDJH) VALUES ('2020GFK001'), ('2020GFK002'), ('2020GFK003')"));
    }
    const QStringList veskarBefore = dump(f.veskar()), noldriBefore = dump(f.noldri());
    EXPECT_FALSE(f.run(kABC).committed);
    // There is one message per project and database, VESKAR before NOLDRI, then the
    // nothing-to-export message. No row, document or mark is written.
    EXPECT_EQ(texts(), (QStringList{
        S("项目“雷达项目”在VESKAR库中已经存在，如果需要修改请进入VESKAR。如果要继续导入，请进入VESKAR将该项目删除后再执行导入"),
        S("项目“雷达项目”在NOLDRI库中已经存在，如果需要修改请进入NOLDRI。如果要继续导入，请进入NOLDRI将该项目删除后再执行导入"),
        S("项目“发明项目”在NOLDRI库中已经存在，如果需要修改请进入NOLDRI。如果要继续导入，请进入NOLDRI将该项目删除后再执行导入"),
        S("项目“无简介项目”在NOLDRI库中已经存在，如果需要修改请进入NOLDRI。如果要继续导入，请进入NOLDRI将该项目删除后再执行导入"),
        S("没有可导出的项目！")}));
    EXPECT_EQ(ui::testing::messages().first().title, S("项目已存在"));
    EXPECT_EQ(dump(f.veskar()), veskarBefore);
    EXPECT_EQ(dump(f.noldri()), noldriBefore);
    EXPECT_TRUE(filesUnder(f.folder.root() + QStringLiteral("/NonceData/xm_doc")).isEmpty());
    EXPECT_EQ(count(gConnString, QStringLiteral("SELECT 1 FROM JCSJB WHERE DC_BJ<>0 OR SB_BJ<>0")), 0);
}

TEST(AwardExport, TemplateLookup)
{
    // Each extra copy of the .dotx gets its own name as the text of cell (3,1). The start of the
    // exported cell then tells which template the export used.
    struct Case {
        const char *label;
        QStringList extraNames; // copies of the template made beside 项目简介.dotx, with their own cell text
        bool removeDotx;
        bool refused;
        QString cellText; // the start of the exported document's cell (3, 1)
    };
    // A .dot beside the .dotx wins. With the .dotx gone, an upper-case .DOT is still found. With
    // neither, the message names the .dot path and nothing is written.
    const QList<Case> cases = {
        {"dotx alone", {}, false, false, S("本项目")},
        {"dot beside it wins", {S("项目简介.dot")}, false, false, S("项目简介.dot本项目")},
        {"upper-case extension", {S("项目简介.DOT")}, true, false, S("项目简介.DOT本项目")},
        {"neither", {}, true, true, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        Fixture f;
        f.add(S("X"), S("第一所"), S("2020GFK001"));
        f.setSummary(S("X"), summaryWithPictureAndList(f.folder.root()));
        const QString tdir = f.folder.root() + QStringLiteral("/NonceData/template/");
        for (const QString &n : c.extraNames) {
            doc::Document t = doc::Document::open(tdir + S("项目简介.dotx"));
            // The copy's name stays in the cell, and the export puts the summary text after it.
            t.table(1).cell(3, 1).setText(n);
            t.saveAs(tdir + n);
        }
        if (c.removeDotx)
            QFile::remove(tdir + S("项目简介.dotx"));
        const auto r = f.run({{S("X"), S("第一所")}});
        if (c.refused) {
            EXPECT_FALSE(r.committed);
            EXPECT_EQ(texts(), QStringList{S("找不到项目简介模板“%1”。").arg(QDir::toNativeSeparators(tdir + S("项目简介.dot")))});
            EXPECT_EQ(count(f.veskar(), QStringLiteral("SELECT 1 FROM KJCG_DATA_XMJB")), 0);
            EXPECT_TRUE(filesUnder(f.folder.root() + QStringLiteral("/NonceData/xm_doc")).isEmpty());
            continue;
        }
        ASSERT_TRUE(r.committed);
        doc::Document d = doc::Document::open(f.doc(kVeskarDoc, S("2020GFK001")));
        EXPECT_TRUE(d.table(1).cell(3, 1).text().startsWith(c.cellText));
    }
}

TEST(AwardExport, DocumentFoldersNeededOnlyForTheirTargets)
{
    {
        // There is no NOLDRI work, so the missing folder does not stop the export and is not
        // created.
        Fixture f(false); // no PEXU/NonceData/xm_doc
        f.add(S("X"), S("第一所"), S("2020GFK001"));
        EXPECT_TRUE(f.run({{S("X"), S("第一所")}}).committed);
        EXPECT_FALSE(QFileInfo::exists(f.folder.root() + QLatin1Char('/') + kNoldriDoc));
    }
    {
        Fixture f;
        // The VESKAR folder is needed for this target. Without it the export stops with a message
        // naming the folder, writes no rows and does not create the folder.
        QDir(f.folder.root() + QLatin1Char('/') + kVeskarDoc).removeRecursively();
        f.add(S("X"), S("第一所"), S("2020GFK001"));
        EXPECT_FALSE(f.run({{S("X"), S("第一所")}}).committed);
        EXPECT_EQ(texts(), QStringList{S("找不到文件夹“%1”。").arg(QDir::toNativeSeparators(f.folder.root() + QLatin1Char('/') + kVeskarDoc))});
        EXPECT_FALSE(QFileInfo::exists(f.folder.root() + QLatin1Char('/') + kVeskarDoc));
        EXPECT_EQ(count(f.veskar(), QStringLiteral("SELECT 1 FROM KJCG_DATA_XMJB")), 0);
    }
}

// A document of the export that another person holds open (a lock of
// another user or computer beside it, in a shared folder): the export tells
// one message naming them before anything is written, and the document stays
// byte for byte. The user's own lock of a word processor that has ended holds
// nothing.
TEST(AwardExport, DocumentHeldByAnotherPerson)
{
    // Each case writes a file at the path and puts beside it either another person's lock or the
    // user's own ended lock. The first must stop the export before anything is written; the second
    // must not hinder it.
    struct Case {
        const char *label;
        QString file; // relative to the program folder
        bool others;
    };
    const QList<Case> cases = {
        {"a summary's working copy", QStringLiteral("templete/tempqolva/sample_prn1.docx"), true},
        {"a document in an award program's folder", kNoldriDoc + QStringLiteral("/2020GFK002_02.doc"), true},
        {"a summary's working copy, the user's ended lock", QStringLiteral("templete/tempqolva/sample_prn1.docx"), false},
        {"a document in an award program's folder, the user's ended lock", kNoldriDoc + QStringLiteral("/2020GFK002_02.doc"),
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        Fixture f;
        QTemporaryDir dir;
        addThree(f, dir.path());
        const QString path = f.folder.root() + QLatin1Char('/') + c.file;
        {
            QFile held(path);
            ASSERT_TRUE(held.open(QIODevice::WriteOnly));
            held.write("another person's document");
        }
        ASSERT_TRUE(c.others ? test::writeLockOfAnotherPerson(path) : test::writeOwnEndedLock(path));
        const QStringList veskarBefore = dump(f.veskar()), noldriBefore = dump(f.noldri());
        // Empties the message log so texts() holds only this export's messages.
        ui::testing::clearMessages();

        const auto r = f.run(kABC);

        if (c.others) {
            EXPECT_FALSE(r.committed);
            // The single message is the text heldByOtherText builds for that path, which names the
            // other person.
            const QString held = doc::heldByOtherText(path);
            EXPECT_TRUE(held.contains(test::kAnotherPerson));
            EXPECT_EQ(texts(), QStringList{held});
            QFile kept(path);
            ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
            EXPECT_EQ(kept.readAll(), QByteArray("another person's document"));
            EXPECT_EQ(dump(f.veskar()), veskarBefore);
            EXPECT_EQ(dump(f.noldri()), noldriBefore);
            EXPECT_TRUE(filesUnder(f.folder.root() + QLatin1Char('/') + kVeskarDoc).isEmpty());
            // The other working copy, sample_prn0.docx, is not made either, so the stop comes
            // before any document work.
            EXPECT_FALSE(QFileInfo::exists(f.folder.root() + QStringLiteral("/templete/tempqolva/sample_prn0.docx")));
        } else {
            EXPECT_TRUE(r.committed) << texts().join(QLatin1Char('\n')).toStdString();
            EXPECT_EQ(texts(), QStringList{S("共有 2 个项目导出到VESKAR数据库，1 个项目导出到NOLDRI数据库！")});
        }
    }
}

TEST(AwardExport, NumbersThatCannotNameADocument)
{
    Fixture f;
    // Three numbers: one with a slash and .., a bare .., and one with a hyphen and a space. The
    // first two cannot name a file and each gets an error message; the third is exported under its
    // number as it stands.
    f.add(S("斜杠"), S("第一所"), S("2020ABC001/../x"));
    f.add(S("点点"), S("第二所"), S(".."));
    f.add(S("空格"), S("第三所"), S("2020-ABC 001"));
    const QStringList before = filesUnder(f.folder.root());
    const auto r = f.run({{S("斜杠"), S("第一所")}, {S("点点"), S("第二所")}, {S("空格"), S("第三所")}});
    ASSERT_TRUE(r.committed);
    EXPECT_EQ(texts(), (QStringList{S("项目“斜杠”的登记号“2020ABC001/../x”不能用作文件名，不能导出到报奖励数据库"),
                                    S("项目“点点”的登记号“..”不能用作文件名，不能导出到报奖励数据库"),
                                    S("共有 1 个项目导出到VESKAR数据库！")}));
    EXPECT_EQ(ui::testing::messages().first().title, S("错误"));
    QStringList added = filesUnder(f.folder.root());
    for (const QString &b : before)
        added.removeAll(b);
    // The export leaves the working copy sample_prn0.docx, so it is not counted among the added
    // files.
    added.removeAll(QStringLiteral("templete/tempqolva/sample_prn0.docx"));
    EXPECT_EQ(added, QStringList{S("NonceData/xm_doc/2020-ABC 001_02.doc")});
    EXPECT_EQ(rows(f.veskar(), QStringLiteral("SELECT XH_CGDJH FROM KJCG_DATA_XMJB")), QStringList{S("2020-ABC 001")});

    // Also refused: 300 characters, a tab and a backslash. Apostrophe, percent and underscore are
    // accepted.
    EXPECT_FALSE(exchange::usableAsDocumentName(QString(300, QLatin1Char('1'))));
    EXPECT_FALSE(exchange::usableAsDocumentName(S("2020ABC\t001")));
    EXPECT_FALSE(exchange::usableAsDocumentName(S("2020ABC\\001")));
    EXPECT_TRUE(exchange::usableAsDocumentName(S("2020ABC'%_001")));
}

TEST(AwardExport, BrokenAwardDatabaseStopsBeforeAnythingIsWritten)
{
    // Each case damages NOLDRI's database in a different way. The message must name that file, and
    // VESKAR, both document folders and the marks must stay untouched, so every target is checked
    // before any is written.
    struct Case {
        const char *label;
        std::function<void(const QString &noldri)> damage;
        QString message; // %1 is NOLDRI's database
    };
    const QList<Case> cases = {
        {"missing", [](const QString &p) { QFile::remove(p); }, S("找不到数据库文件：%1")},
        {"Access file",
         [](const QString &p) {
             QFile f(p);
             f.open(QIODevice::WriteOnly | QIODevice::Truncate);
             // Writes a header that the export reports as an Access database.
             f.write(QByteArray(4, '\0') + "Standard Jet DB" + QByteArray(100, '\0'));
         },
         S("文件“%1”是 Access 数据库，本程序无法读取。")},
        {"table missing",
         [](const QString &p) {
             db::Connection c(p);
             c.exec(QStringLiteral("DROP TABLE RELATION_XM_WCDW"));
         },
         S("文件“%1”中缺少数据表 RELATION_XM_WCDW。")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        Fixture f;
        QTemporaryDir dir;
        addThree(f, dir.path());
        c.damage(f.noldri());
        const QStringList veskarBefore = dump(f.veskar());
        EXPECT_FALSE(f.run(kABC).committed);
        EXPECT_EQ(texts(), QStringList{c.message.arg(QDir::toNativeSeparators(f.noldri()))});
        EXPECT_EQ(dump(f.veskar()), veskarBefore);
        EXPECT_TRUE(filesUnder(f.folder.root() + QStringLiteral("/NonceData/xm_doc")).isEmpty());
        EXPECT_TRUE(filesUnder(f.folder.root() + QLatin1Char('/') + kNoldriDoc).isEmpty());
        EXPECT_EQ(count(gConnString, QStringLiteral("SELECT 1 FROM JCSJB WHERE DC_BJ<>0 OR SB_BJ<>0")), 0);
    }
}

// NOLDRI's database cut short after this run checked it: the message names
// that file, not the current-year database the statements ran on.
TEST(AwardExport, TruncatedAwardDatabaseIsNamed)
{
    Fixture f;
    QTemporaryDir dir;
    addThree(f, dir.path());
    { db::Connection checked(f.noldri()); }
    QFile file(f.noldri());
    // Cuts the NOLDRI file to half its size; the single message must name it, not the current
    // database gConnString.
    ASSERT_TRUE(file.resize(file.size() / 2));
    EXPECT_FALSE(f.run(kABC).committed);
    ASSERT_EQ(texts().size(), 1);
    EXPECT_TRUE(texts().first().contains(QDir::toNativeSeparators(f.noldri()))) << texts().first().toStdString();
    EXPECT_FALSE(texts().first().contains(QDir::toNativeSeparators(gConnString))) << texts().first().toStdString();
    EXPECT_TRUE(filesUnder(f.folder.root() + QStringLiteral("/NonceData/xm_doc")).isEmpty());
    EXPECT_EQ(count(gConnString, QStringLiteral("SELECT 1 FROM JCSJB WHERE DC_BJ<>0 OR SB_BJ<>0")), 0);
}

// The documents are in place before the rows are committed; a commit that
// fails takes them away again.
TEST(AwardExport, FailedCommitTakesTheDocumentsAway)
{
    Fixture f;
    QTemporaryDir dir;
    addThree(f, dir.path());
    const QStringList veskarBefore = dump(f.veskar()), noldriBefore = dump(f.noldri());
    QStringList atCommit;
    int commits = 0;
    // The hook lets the first commit pass and throws on the second. At that moment it lists the
    // documents already in both folders.
    db::testing::setPointHook([&](const char *point) {
        if (qstrcmp(point, "commit") != 0 || ++commits != 2)
            return;
        atCommit = filesUnder(f.folder.root() + QStringLiteral("/NonceData/xm_doc"))
                   + filesUnder(f.folder.root() + QLatin1Char('/') + kNoldriDoc);
        throw db::DbError(S("磁盘已满"));
    });
    const auto r = f.run(kABC);
    db::testing::setPointHook({});
    EXPECT_FALSE(r.committed);
    // VESKAR's two documents and NOLDRI's one were all in place before the failing commit.
    EXPECT_EQ(atCommit, (QStringList{S("2020GFK001_02.doc"), S("2020GFK003_02.doc"), S("2020GFK002_02.doc")}));
    ASSERT_EQ(texts().size(), 1);
    // The message is a fixed text followed by the DbError text.
    EXPECT_EQ(texts().first(), S("导出到报奖励数据库失败，没有写入任何项目。磁盘已满"));
    EXPECT_TRUE(filesUnder(f.folder.root() + QStringLiteral("/NonceData/xm_doc")).isEmpty());
    EXPECT_TRUE(filesUnder(f.folder.root() + QLatin1Char('/') + kNoldriDoc).isEmpty());
    EXPECT_EQ(dump(f.veskar()), veskarBefore);
    EXPECT_EQ(dump(f.noldri()), noldriBefore);
    EXPECT_EQ(count(gConnString, QStringLiteral("SELECT 1 FROM JCSJB WHERE DC_BJ<>0 OR SB_BJ<>0")), 0);

    // Temporary documents of an export that did not end go when the next
    // starts, also when it finds nothing to export.
    for (const QString &folder : {kVeskarDoc, kNoldriDoc}) {
        // Leftovers in both folders are removed by the next export, even though its only key
        // matches no project.
        QFile left(f.folder.root() + QLatin1Char('/') + folder + QStringLiteral("/.qolva-award-4.tmp"));
        ASSERT_TRUE(left.open(QIODevice::WriteOnly));
    }
    ui::testing::clearMessages();
    EXPECT_FALSE(f.run({{S("不存在"), S("无")}}).committed);
    EXPECT_EQ(texts(), QStringList{S("没有可导出的项目！")});
    EXPECT_TRUE(filesUnder(f.folder.root() + QStringLiteral("/NonceData/xm_doc")).isEmpty());
    EXPECT_TRUE(filesUnder(f.folder.root() + QLatin1Char('/') + kNoldriDoc).isEmpty());
}

TEST(AwardExport, FailureMidwayLeavesEverythingAsItWas)
{
    Fixture f;
    QTemporaryDir dir;
    addThree(f, dir.path());
    // Clearing the number makes the export ask for it first. The typed number stays stored in
    // JCSJB even though the export fails later.
    f.set(S("雷达项目"), QStringLiteral("XH_CGDJH"), QVariant()); // typed at the prompt
    {
        db::Connection c(f.noldri());
        // A trigger aborts every insert into NOLDRI's RELATION_XM_WCDW, so the export fails
        // partway through writing.
        c.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON RELATION_XM_WCDW BEGIN SELECT RAISE(ABORT, '拒绝写入'); END"));
    }
    const QStringList veskarBefore = dump(f.veskar()), noldriBefore = dump(f.noldri());
    ui::testing::setNextAnswer(ui::Answer::Yes);
    ui::testing::queueInput(S("2020ABC123"));
    const auto r = f.run(kABC);
    EXPECT_FALSE(r.committed);
    // Two messages: the number question, then the failure, which names the table and NOLDRI's
    // file.
    ASSERT_EQ(texts().size(), 2);
    EXPECT_TRUE(texts().at(1).contains(S("RELATION_XM_WCDW"))) << texts().at(1).toStdString();
    EXPECT_TRUE(texts().at(1).contains(QDir::toNativeSeparators(f.noldri())));
    EXPECT_EQ(dump(f.veskar()), veskarBefore);
    EXPECT_EQ(dump(f.noldri()), noldriBefore);
    EXPECT_TRUE(filesUnder(f.folder.root() + QStringLiteral("/NonceData/xm_doc")).isEmpty());
    EXPECT_TRUE(filesUnder(f.folder.root() + QLatin1Char('/') + kNoldriDoc).isEmpty());
    EXPECT_EQ(count(gConnString, QStringLiteral("SELECT 1 FROM JCSJB WHERE DC_BJ<>0 OR SB_BJ<>0")), 0);
    EXPECT_EQ(value(gConnString, QStringLiteral("SELECT XH_CGDJH FROM JCSJB WHERE MC_XMZ=?"), {S("雷达项目")}), S("2020ABC123"));
}

TEST(AwardExport, UnreadableSummaryNamesTheProject)
{
    Fixture f;
    f.add(S("坏简介"), S("第一所"), S("2020GFK001"));
    // These bytes are not a document. The export stops with a message starting with the project's
    // name and writes no row and no document.
    f.setSummary(S("坏简介"), QByteArray("not a document"));
    EXPECT_FALSE(f.run({{S("坏简介"), S("第一所")}}).committed);
    ASSERT_EQ(texts().size(), 1);
    EXPECT_TRUE(texts().first().startsWith(S("项目“坏简介”的项目简介无法读取：")));
    EXPECT_EQ(count(f.veskar(), QStringLiteral("SELECT 1 FROM KJCG_DATA_XMJB")), 0);
    EXPECT_TRUE(filesUnder(f.folder.root() + QStringLiteral("/NonceData/xm_doc")).isEmpty());
}

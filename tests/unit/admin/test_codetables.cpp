#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlRecord>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <functional>
#include <ostream>

#include "admin/adminpassword.h"
#include "admin/codelibrary.h"
#include "admin/codefileset.h"
#include "admin/codetables.h"
#include "app/datafiles.h"
#include "platform/db/database.h"
#include "platform/paths/programfolder.h"
#include "support/historyfixtures.h"
#include "support/testsupport.h"

using namespace qolva;
using namespace qolva::admin;

std::ostream &operator<<(std::ostream &os, const QString &s) { return os << s.toStdString(); }

namespace {

constexpr int kUnitNature = 0; // DJCG_CODE_ZD_02, JCSJB.XZ_DW
constexpr int kDept = kDepartmentIndex;

QStringList ownFiles() { return {currentYearDbPath(), historyDbPath(), stagingDbPath(), blankCurrentDbPath()}; }
QStringList siblingFiles()
{
    return {siblingCodeDbPath(false), siblingCodeDbPath(true), siblingProjectDbPath(false), siblingProjectDbPath(true)};
}

// Every table's rows of a database, or the bytes of any other file.
QString dumpOf(const QString &path)
{
    if (db::fileKind(path) != db::FileKind::Sqlite) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll().toHex()) : QStringLiteral("<none>");
    }
    db::Connection c(path, db::OpenFlags::Outside | db::OpenFlags::ReadOnly);
    QString out;
    QSqlQuery m = c.exec(QStringLiteral("SELECT type, name, sql FROM sqlite_master ORDER BY name"));
    QStringList tables;
    while (m.next()) {
        out += m.value(0).toString() + m.value(1).toString() + m.value(2).toString() + QLatin1Char('\n');
        if (m.value(0).toString() == QLatin1String("table"))
            tables << m.value(1).toString();
    }
    for (const QString &t : tables) {
        QSqlQuery q = c.exec(QStringLiteral("SELECT * FROM \"%1\" ORDER BY rowid").arg(t));
        while (q.next()) {
            for (int i = 0; i < q.record().count(); ++i)
                out += (q.value(i).isNull() ? QStringLiteral("<null>") : q.value(i).toString()) + QLatin1Char('|');
            out += QLatin1Char('\n');
        }
    }
    return out;
}

QStringList dumps(const QStringList &files)
{
    QStringList out;
    for (const QString &f : files)
        out << dumpOf(f);
    return out;
}

// The first column of every row, one row a line, Null as "<null>".
QString column(const QString &path, const QString &sql, const QVariantList &binds = {})
{
    db::Connection c(path, db::OpenFlags::Outside | db::OpenFlags::ReadOnly);
    QSqlQuery q = c.exec(sql, binds);
    QStringList out;
    while (q.next())
        out << (q.value(0).isNull() ? QStringLiteral("<null>") : q.value(0).toString());
    return out.join(QLatin1Char('\n'));
}

void run(const QString &path, const QString &sql, const QVariantList &binds = {})
{
    db::Connection c(path, db::OpenFlags::Outside);
    c.exec(sql, binds);
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile::remove(path);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray accessBytes() { return QByteArray(4, '\0') + QByteArray("Standard Jet DB") + QByteArray(64, '\0'); }

class CodeTables : public ::testing::Test {
protected:
    CodeTables() { folder.addSiblings(); }
    test::ProgramFolder folder;
};

} // namespace

TEST_F(CodeTables, AddGivesOneIdEverywhereAndDepartmentsReachTheSiblings)
{
    const QStringList siblingsBefore = dumps(siblingFiles());
    run(historyDbPath(), QStringLiteral("UPDATE DJCG_CODE_ZD_02 SET ID = 50 WHERE code = 'A'"));
    const QString next = column(currentYearDbPath(), QStringLiteral("SELECT max(ID) + 1 FROM DJCG_CODE_ZD_02"));
    addCode(kUnitNature, QStringLiteral("H"), QStringLiteral("新性质"), QString());
    for (const QString &f : ownFiles())
        EXPECT_EQ(column(f, QStringLiteral("SELECT ID FROM DJCG_CODE_ZD_02 WHERE code='H'")), next) << f;
    // An empty table's first entry gets 1.
    for (const QString &f : ownFiles())
        run(f, QStringLiteral("DELETE FROM DJCG_CODE_ZD_05"));
    addCode(5, QStringLiteral("A"), QStringLiteral("水平"), QString());
    for (const QString &f : ownFiles())
        EXPECT_EQ(column(f, QStringLiteral("SELECT ID FROM DJCG_CODE_ZD_05")), QStringLiteral("1")) << f;

    EXPECT_EQ(dumps(siblingFiles()), siblingsBefore) << "other tables leave the siblings alone";

    addCode(kDept, QStringLiteral("B01"), QStringLiteral("新部门"), QString());
    for (const QString &f : ownFiles()) {
        EXPECT_EQ(column(f, QStringLiteral("SELECT Code_Comment FROM DJCG_CODE_ZD_14 WHERE code='B01'")),
                  QStringLiteral(" ")) << f;
        EXPECT_EQ(column(f, QStringLiteral("SELECT ID FROM DJCG_CODE_ZD_14 WHERE code='B01'")), QStringLiteral("<null>"));
    }
    for (bool noldri : {false, true})
        EXPECT_EQ(column(siblingCodeDbPath(noldri),
                         QStringLiteral("SELECT code_mean || '|' || Code_Comment FROM KJCG_CODE_ZD_04 WHERE code_name='B01'")),
                  QStringLiteral("新部门|"));
}

TEST_F(CodeTables, RenamingADepartmentReachesProjectsAndSiblings)
{
    const QString old = QStringLiteral("国家国防科技工业局");
    for (const QString &f : {currentYearDbPath(), historyDbPath()}) {
        test::insertProject(f, QStringLiteral("项目"), QStringLiteral("单位"));
        run(f, QStringLiteral("UPDATE JCSJB SET ZG_BM=?, XZ_DW='企业'"), {old});
    }
    for (bool noldri : {false, true})
        run(siblingProjectDbPath(noldri), QStringLiteral("INSERT INTO KJCG_DATA_XMJB (ZG_BM, ZG_BMMC) VALUES ('A01', ?)"), {old});

    modifyCode(kDept, QStringLiteral("A01"), QStringLiteral("国防科工局"), QStringLiteral("GFJ"), old);
    for (const QString &f : ownFiles())
        EXPECT_EQ(column(f, QStringLiteral("SELECT exp || Code_Comment FROM DJCG_CODE_ZD_14 WHERE code='A01'")),
                  QStringLiteral("国防科工局GFJ")) << f;
    for (const QString &f : {currentYearDbPath(), historyDbPath()})
        EXPECT_EQ(column(f, QStringLiteral("SELECT ZG_BM FROM JCSJB")), QStringLiteral("国防科工局")) << f;
    for (bool noldri : {false, true}) {
        EXPECT_EQ(column(siblingCodeDbPath(noldri), QStringLiteral("SELECT code_mean || Code_Comment FROM KJCG_CODE_ZD_04 WHERE code_name='A01'")),
                  QStringLiteral("国防科工局GFJ"));
        EXPECT_EQ(column(siblingProjectDbPath(noldri), QStringLiteral("SELECT ZG_BMMC FROM KJCG_DATA_XMJB")),
                  QStringLiteral("国防科工局"));
    }

    // Another table's rename leaves the projects' text alone.
    modifyCode(kUnitNature, QStringLiteral("C"), QStringLiteral("公司"), QString(), QStringLiteral("企业"));
    EXPECT_EQ(column(currentYearDbPath(), QStringLiteral("SELECT XZ_DW FROM JCSJB")), QStringLiteral("企业"));
    EXPECT_EQ(column(blankCurrentDbPath(), QStringLiteral("SELECT exp FROM DJCG_CODE_ZD_02 WHERE code='C'")), QStringLiteral("公司"));
}

// Both award programs are installed and none of their projects is under the
// department: their project databases stay byte for byte (the change counter
// too), while their code databases take the new name.
TEST_F(CodeTables, ARenameLeavesTheAwardDatabasesItDoesNotChangeByteForByte)
{
    const QString old = column(currentYearDbPath(), QStringLiteral("SELECT exp FROM DJCG_CODE_ZD_14 WHERE code='A01'"));
    QList<QByteArray> before;
    for (bool noldri : {false, true})
        before << test::fileBytes(siblingProjectDbPath(noldri));
    modifyCode(kDept, QStringLiteral("A01"), QStringLiteral("国防科工局"), QString(), old);
    for (bool noldri : {false, true}) {
        const QString award = siblingProjectDbPath(noldri);
        EXPECT_EQ(test::fileBytes(award), before.at(noldri)) << award;
        EXPECT_EQ(column(siblingCodeDbPath(noldri), QStringLiteral("SELECT code_mean FROM KJCG_CODE_ZD_04 WHERE code_name='A01'")),
                  QStringLiteral("国防科工局"));
    }
}

TEST_F(CodeTables, UsageComparesWholeValuesWithoutWildcards)
{
    test::insertProject(currentYearDbPath(), QStringLiteral("项目"), QStringLiteral("单位"));
    run(currentYearDbPath(), QStringLiteral("UPDATE JCSJB SET XZ_DW='Ab_c%'"));
    EXPECT_EQ(contentUsage(kUnitNature, QStringLiteral("ab_c%")), 1);
    EXPECT_EQ(contentUsage(kUnitNature, QStringLiteral("Ab%")), 0);
    EXPECT_EQ(contentUsage(kUnitNature, QStringLiteral("AbXc%")), 0);
    run(siblingProjectDbPath(true), QStringLiteral("INSERT INTO KJCG_DATA_XMJB (ZG_BM) VALUES ('a01')"));
    EXPECT_EQ(siblingDepartmentUsage(QStringLiteral("A01"), true), 1);
    EXPECT_EQ(siblingDepartmentUsage(QStringLiteral("A0_"), true), 0);
    EXPECT_EQ(siblingDepartmentUsage(QStringLiteral("A01"), false), 0);
}

TEST(CodeTableFaults, AFailingFileLeavesEveryFileAsItWas)
{
    struct Case {
        const char *name;
        std::function<void()> damage;
        std::function<void()> job;
        std::function<QString()> named; // the file the message names
    };
    const auto addDept = [] { addCode(kDept, QStringLiteral("B02"), QStringLiteral("部门"), QStringLiteral("ABC")); };
    const auto rename = [] {
        modifyCode(kDept, QStringLiteral("A02"), QStringLiteral("新名"), QString(), QStringLiteral("中央军委装备发展部"));
    };
    const QList<Case> cases{
        {"NOLDRI code database missing", [] { QFile::remove(siblingCodeDbPath(true)); }, addDept, [] { return siblingCodeDbPath(true); }},
        {"NOLDRI code database an Access file", [] { writeFile(siblingCodeDbPath(true), accessBytes()); }, addDept,
         [] { return siblingCodeDbPath(true); }},
        {"NOLDRI projects without ZG_BMMC",
         [] {
             run(siblingProjectDbPath(true), QStringLiteral("DROP TABLE KJCG_DATA_XMJB"));
             run(siblingProjectDbPath(true), QStringLiteral("CREATE TABLE KJCG_DATA_XMJB (ZG_BM TEXT)"));
         },
         rename, [] { return siblingProjectDbPath(true); }},
        {"a write failing in the blank database",
         [] {
             run(blankCurrentDbPath(), QStringLiteral("CREATE TRIGGER stop BEFORE UPDATE ON DJCG_CODE_ZD_14 "
                                                      "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
         },
         rename, [] { return blankCurrentDbPath(); }},
        // A row of the new name under a unique index refuses the rename in
        // that file alone, once the statement runs.
        {"a statement failing in the blank database",
         [] {
             run(blankCurrentDbPath(), QStringLiteral("INSERT INTO DJCG_CODE_ZD_14 (ID, code, exp) VALUES (99, 'Z99', '新名')"));
             run(blankCurrentDbPath(), QStringLiteral("CREATE UNIQUE INDEX one_name ON DJCG_CODE_ZD_14 (exp)"));
         },
         rename, [] { return blankCurrentDbPath(); }},
        {"a statement failing in NOLDRI's code database",
         [] {
             run(siblingCodeDbPath(true), QStringLiteral("INSERT INTO KJCG_CODE_ZD_04 (code_name, code_mean) VALUES ('Z99', '新名')"));
             run(siblingCodeDbPath(true), QStringLiteral("CREATE UNIQUE INDEX one_name ON KJCG_CODE_ZD_04 (code_mean)"));
         },
         rename, [] { return siblingCodeDbPath(true); }},
    };
    for (const Case &c : cases) {
        test::ProgramFolder fresh;
        fresh.addSiblings();
        test::insertProject(currentYearDbPath(), QStringLiteral("项目"), QStringLiteral("单位"));
        run(currentYearDbPath(), QStringLiteral("UPDATE JCSJB SET ZG_BM='中央军委装备发展部'"));
        c.damage();
        const QStringList files = ownFiles() + siblingFiles();
        const QStringList before = dumps(files);
        try {
            c.job();
            ADD_FAILURE() << c.name << ": no error";
        } catch (const db::DbError &e) {
            EXPECT_TRUE(e.message().contains(QDir::toNativeSeparators(c.named()))) << c.name << ": " << e.what();
            // No line of it blames the current-year database.
            EXPECT_FALSE(e.message().contains(QDir::toNativeSeparators(currentYearDbPath()))) << c.name << ": " << e.what();
        }
        EXPECT_EQ(dumps(files), before) << c.name;
        for (const QString &f : files)
            EXPECT_FALSE(QFileInfo::exists(f + QStringLiteral("-journal"))) << c.name << f;
    }
}

TEST(CodeTableFaults, AnUnusableStagingFileIsPassedOver)
{
    struct Case {
        const char *name;
        std::function<void()> make;
    };
    const QList<Case> cases{
        {"exchange file", [] { QFile::remove(stagingDbPath()); QFile::copy(blankExchangeDbPath(), stagingDbPath()); }},
        {"missing", [] { QFile::remove(stagingDbPath()); }},
        {"text file", [] { writeFile(stagingDbPath(), "plain text\n"); }},
        {"Access file", [] { writeFile(stagingDbPath(), accessBytes()); }},
    };
    for (const Case &c : cases) {
        test::ProgramFolder fresh;
        fresh.addSiblings();
        c.make();
        const QString staged = dumpOf(stagingDbPath());
        addCode(kUnitNature, QStringLiteral("J"), QStringLiteral("新"), QString());
        for (const QString &f : {currentYearDbPath(), historyDbPath(), blankCurrentDbPath()})
            EXPECT_EQ(column(f, QStringLiteral("SELECT count(*) FROM DJCG_CODE_ZD_02 WHERE code='J'")), QStringLiteral("1"))
                << c.name << f;

        const QString lib = fresh.root() + QStringLiteral("/lib.mdb");
        writeCodeLibrary(lib);
        run(lib, QStringLiteral("UPDATE DJCG_CODE_ZD_02 SET exp='导入' WHERE code='J'"));
        ASSERT_EQ(inspectCodeLibrary(lib), LibraryVerdict::Library);
        importCodeLibrary(lib);
        for (const QString &f : {currentYearDbPath(), historyDbPath(), blankCurrentDbPath()})
            EXPECT_EQ(column(f, QStringLiteral("SELECT exp FROM DJCG_CODE_ZD_02 WHERE code='J'")),
                      QStringLiteral("导入")) << c.name << f;
        EXPECT_EQ(dumpOf(stagingDbPath()), staged) << c.name;
    }
}

TEST_F(CodeTables, LibraryCarriesTheCodeTables)
{
    const QString src = currentYearDbPath();
    run(src, QStringLiteral("UPDATE DJCG_CODE_ZD_03 SET exp='它''s' WHERE code='A'"));
    run(src, QStringLiteral("UPDATE DJCG_CODE_ZD_14 SET Code_Comment=NULL WHERE code='A01'"));
    run(src, QStringLiteral("UPDATE DJCG_CODE_ZD_14 SET Code_Comment='' WHERE code='A02'"));
    const QString templ = paths::resolve(QStringLiteral("templete/tempqolva/djcode.run"));
    const QString templBefore = dumpOf(templ);
    const QString lib = folder.root() + QStringLiteral("/QOLVA代码库文件.mdb");
    writeFile(lib, "old content");
    writeCodeLibrary(lib);
    EXPECT_EQ(dumpOf(templ), templBefore);
    EXPECT_EQ(column(lib, QStringLiteral("SELECT CodeFlag FROM SysOpn")), QStringLiteral("qolva"));
    for (int n : {1, 2, 3, 7, 13}) {
        const QString sql = QStringLiteral("SELECT ID || '|' || code || '|' || exp FROM DJCG_CODE_ZD_%1 ORDER BY rowid")
                                .arg(n, 2, 10, QLatin1Char('0'));
        EXPECT_EQ(column(lib, sql), column(src, sql)) << n;
    }
    EXPECT_EQ(column(lib, QStringLiteral("SELECT DISTINCT code FROM DJCG_CODE_ZD_08")), QStringLiteral(" "));
    EXPECT_EQ(column(lib, QStringLiteral("SELECT Code_Comment FROM DJCG_CODE_ZD_14 WHERE code IN ('A01','A02')")),
              QStringLiteral(" \n "));
    EXPECT_EQ(column(lib, QStringLiteral("SELECT count(*) FROM DJCG_CODE_ZD_14 WHERE ID IS NOT NULL")), QStringLiteral("0"));

    // The apostrophe comes back through an import; table 08's codes are one blank everywhere.
    run(src, QStringLiteral("UPDATE DJCG_CODE_ZD_03 SET exp='changed' WHERE code='A'"));
    ASSERT_EQ(inspectCodeLibrary(lib), LibraryVerdict::Library);
    importCodeLibrary(lib);
    for (const QString &f : ownFiles()) {
        EXPECT_EQ(column(f, QStringLiteral("SELECT exp FROM DJCG_CODE_ZD_03 WHERE code='A'")), QStringLiteral("它's")) << f;
        EXPECT_EQ(column(f, QStringLiteral("SELECT DISTINCT code FROM DJCG_CODE_ZD_08")), QStringLiteral(" ")) << f;
    }
}

TEST_F(CodeTables, AnEmptySourceTableMakesNoLibrary)
{
    run(currentYearDbPath(), QStringLiteral("DELETE FROM DJCG_CODE_ZD_11"));
    const QString fresh = folder.root() + QStringLiteral("/new.mdb");
    EXPECT_THROW(writeCodeLibrary(fresh), db::DbError);
    EXPECT_FALSE(QFileInfo::exists(fresh));
    const QString existing = folder.root() + QStringLiteral("/old.mdb");
    writeFile(existing, "keep me");
    EXPECT_THROW(writeCodeLibrary(existing), db::DbError);
    EXPECT_EQ(dumpOf(existing), QString::fromLatin1(QByteArray("keep me").toHex()));
    EXPECT_EQ(QDir(folder.root()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral(".tmp")), QStringList{});
}

TEST_F(CodeTables, LibraryChecksComeBeforeAnyChange)
{
    const QString good = folder.root() + QStringLiteral("/good.mdb");
    writeCodeLibrary(good);
    struct Case {
        const char *name;
        const char *sql; // applied to a copy of a good library
        LibraryVerdict verdict;
    };
    const QList<Case> cases{
        {"marker with blanks", "UPDATE SysOpn SET CodeFlag=' qolva '", LibraryVerdict::Library},
        {"marker in capitals", "UPDATE SysOpn SET CodeFlag='QOLVA'", LibraryVerdict::NotQolva},
        {"no marker row", "DELETE FROM SysOpn", LibraryVerdict::Invalid},
        {"empty table 05", "DELETE FROM DJCG_CODE_ZD_05", LibraryVerdict::Invalid},
        {"a trigger", "CREATE TRIGGER t AFTER INSERT ON SysOpn BEGIN SELECT 1; END", LibraryVerdict::Invalid},
        {"a view", "CREATE VIEW v AS SELECT 1", LibraryVerdict::Invalid},
        {"table 14 without Code_Comment", "ALTER TABLE DJCG_CODE_ZD_14 DROP COLUMN Code_Comment", LibraryVerdict::Invalid},
    };
    for (const Case &c : cases) {
        const QString lib = folder.root() + QStringLiteral("/case.mdb");
        QFile::remove(lib);
        ASSERT_TRUE(QFile::copy(good, lib));
        QFile::setPermissions(lib, QFile::ReadOwner | QFile::WriteOwner);
        run(lib, QString::fromLatin1(c.sql));
        EXPECT_EQ(inspectCodeLibrary(lib), c.verdict) << c.name;
    }
    const QString text = folder.root() + QStringLiteral("/text.mdb");
    writeFile(text, "not a database");
    EXPECT_EQ(inspectCodeLibrary(text), LibraryVerdict::Invalid);
    const QString access = folder.root() + QStringLiteral("/access.mdb");
    writeFile(access, accessBytes());
    try {
        inspectCodeLibrary(access);
        ADD_FAILURE() << "an Access file passed";
    } catch (const db::DbError &e) {
        EXPECT_TRUE(e.message().contains(QDir::toNativeSeparators(access)));
    }
}

TEST(CodeTableRules, ContentRule)
{
    for (const char *ok : {"abc123", "中文名称", "全角，。", "ＡＢＣ"})
        EXPECT_TRUE(contentAllowed(QString::fromUtf8(ok))) << ok;
    for (const char *bad : {"a,b", "a b", "a.b", "it's", "a_b", "a\tb", "😀"})
        EXPECT_FALSE(contentAllowed(QString::fromUtf8(bad))) << bad;
}

TEST(InitialPasswordFile, NewFolderOnly)
{
    test::ProgramFolder folder;
    ASSERT_TRUE(QFileInfo::exists(AdminPasswordFile()));
    EXPECT_TRUE(checkPassword(AdminPasswordFile(), QStringLiteral(QOLVA_INITIAL_PASSWORD)));
    ASSERT_TRUE(QFile::remove(AdminPasswordFile()));
    paths::populate();
    EXPECT_FALSE(QFileInfo::exists(AdminPasswordFile())) << "a used folder gets no new password file";
}

// A statement of a change over several files that another program's lock
// keeps from a file it reads is told in the set's words, and stays the
// failure of a held file.
TEST(CodeFileSetFailure, KeepsTheKindOfAHeldFile)
{
    QTemporaryDir dir;
    const auto make = [&dir](const QString &name) {
        const QString path = dir.filePath(name);
        sqlite3 *h = nullptr;
        sqlite3_open(QFile::encodeName(path).constData(), &h);
        sqlite3_exec(h, "CREATE TABLE t (code TEXT)", nullptr, nullptr, nullptr);
        sqlite3_close(h);
        return path;
    };
    const QString written = make(QStringLiteral("written.mdb"));
    const QString read = make(QStringLiteral("read.mdb"));
    const TableNeeds needs{{QStringLiteral("t"), {QStringLiteral("code")}}};
    CodeFileSet set;
    set.addFile(written, QStringLiteral("main"), needs, CodeFileSet::Use::Written);
    set.addFile(read, QStringLiteral("rd"), needs, CodeFileSet::Use::Read);
    set.begin();
    sqlite3 *other = nullptr;
    sqlite3_open(QFile::encodeName(read).constData(), &other);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE; CREATE TABLE holder (x);", nullptr, nullptr, nullptr), SQLITE_OK);
    const auto end = qScopeGuard([other] {
        sqlite3_exec(other, "ROLLBACK;", nullptr, nullptr, nullptr);
        sqlite3_close(other);
    });
    const db::NoLockWait atOnce;
    try {
        set.exec(SetFile{read, QStringLiteral("rd")}, QStringLiteral("SELECT count(*) FROM %1.t"));
        ADD_FAILURE();
    } catch (const db::DbError &e) {
        EXPECT_TRUE(e.held());
        // The holder here is no other process, which the held file's name
        // would be found by: only the kind is asked for.
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("写入数据库文件“%1”时出错").arg(QDir::toNativeSeparators(read))))
            << e.message();
        EXPECT_TRUE(e.message().contains(QStringLiteral("正被其他程序使用"))) << e.message();
    }
}

#include <gtest/gtest.h>

#include "platform/db/database.h"

#include <QFile>
#include <QDir>
#include <QTemporaryDir>

using namespace qolva::db;

namespace {
QString makeDb(const QTemporaryDir &dir, const QString &name)
{
    const QString path = dir.filePath(name);
    {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
    }
    // an empty file is refused; create a real database through the SQLite driver
    QFile::remove(path);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("mk"));
        db.setDatabaseName(path);
        db.open();
        QSqlQuery(db).exec(QStringLiteral("CREATE TABLE t (name TEXT COLLATE NOCASE, unit TEXT)"));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("mk"));
    return path;
}
} // namespace

TEST(Database, RefusesMissingJetAndForeignFiles)
{
    QTemporaryDir dir;
    struct Case {
        const char *name;
        QByteArray content;
        FileKind kind;
    };
    QByteArray jet(64, '\0');
    jet.replace(4, 15, "Standard Jet DB");
    QByteArray ace(64, '\0');
    ace.replace(4, 15, "Standard ACE DB");
    const Case cases[] = {
        {"jet.mdb", jet, FileKind::Jet},
        {"ace.mdb", ace, FileKind::Jet},
        {"empty.mdb", QByteArray(), FileKind::Empty},
        {"text.mdb", QByteArray("hello, this is not a database at all"), FileKind::Other},
    };
    for (const Case &c : cases) {
        const QString p = dir.filePath(QString::fromLatin1(c.name));
        QFile f(p);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.content);
        f.close();
        EXPECT_EQ(fileKind(p), c.kind) << c.name;
        EXPECT_THROW(Connection conn(p), DbError) << c.name;
        EXPECT_EQ(QFile(p).size(), c.content.size()) << "file untouched: " << c.name;
    }
    EXPECT_THROW(Connection conn(dir.filePath(QStringLiteral("nothere.mdb"))), DbError);
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("nothere.mdb")))) << "opening must not create a file";
}

TEST(Database, BoundValuesPassUnchanged)
{
    QTemporaryDir dir;
    const QString path = makeDb(dir, QStringLiteral("a.mdb"));
    Connection c(path);
    const QString tricky = QStringLiteral("O'Neil's 项目");
    const QString inject = QStringLiteral("x' OR '1'='1");
    c.exec(QStringLiteral("INSERT INTO t VALUES (?,?)"), {tricky, QStringLiteral("单位")});
    c.exec(QStringLiteral("INSERT INTO t VALUES (?,?)"), {QStringLiteral("other"), QStringLiteral("单位")});
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT name FROM t WHERE name=?"), {tricky}).toString(), tricky);
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT count(*) FROM t WHERE name=?"), {inject}).toInt(), 0);
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT count(*) FROM t WHERE name=?"), {QStringLiteral("o'neil's 项目")}).toInt(), 1)
        << "key columns compare without regard to case";
}

TEST(Database, TransactionRollsBackUnlessCommitted)
{
    QTemporaryDir dir;
    const QString path = makeDb(dir, QStringLiteral("b.mdb"));
    Connection c(path);
    try {
        Transaction t(c);
        c.exec(QStringLiteral("INSERT INTO t VALUES ('a','b')"));
        c.exec(QStringLiteral("INSERT INTO nosuchtable VALUES (1)"));
        t.commit();
    } catch (const DbError &) {
    }
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT count(*) FROM t")).toInt(), 0);
    {
        Transaction t(c);
        c.exec(QStringLiteral("INSERT INTO t VALUES ('a','b')"));
        t.commit();
    }
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT count(*) FROM t")).toInt(), 1);
}

TEST(Database, AttachBindsThePath)
{
    QTemporaryDir dir;
    const QString a = makeDb(dir, QStringLiteral("a.mdb"));
    const QString b = makeDb(dir, QStringLiteral("it's b.mdb"));
    Connection c(a);
    c.attach(b, QStringLiteral("other"));
    c.exec(QStringLiteral("INSERT INTO other.t VALUES ('x','y')"));
    c.detach(QStringLiteral("other"));
    Connection cb(b);
    EXPECT_EQ(cb.scalar(QStringLiteral("SELECT count(*) FROM t")).toInt(), 1);
}

TEST(Database, ReplaceFileKeepsTargetOnFailure)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("out.mdb"));
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("old");
    f.close();
    EXPECT_THROW(replaceFile(target,
                             [](const QString &tmp) {
                                 QFile t(tmp);
                                 t.open(QIODevice::WriteOnly);
                                 t.write("partial");
                                 throw DbError(QStringLiteral("failed"));
                             }),
                 DbError);
    QFile r(target);
    ASSERT_TRUE(r.open(QIODevice::ReadOnly));
    EXPECT_EQ(r.readAll(), QByteArray("old"));
    r.close();
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1) << "no temporary file left";
    replaceFile(target, [](const QString &tmp) {
        QFile t(tmp);
        t.open(QIODevice::WriteOnly);
        t.write("new");
    });
    ASSERT_TRUE(r.open(QIODevice::ReadOnly));
    EXPECT_EQ(r.readAll(), QByteArray("new"));
}

#include <gtest/gtest.h>

#include "platform/db/rowstream.h"

#include <QByteArray>
#include <QSqlQuery>
#include <QTemporaryDir>

using namespace qolva::db;

namespace {
QString makeDb(const QTemporaryDir &dir)
{
    const QString path = dir.filePath(QStringLiteral("rows.db"));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("mkrows"));
        db.setDatabaseName(path);
        db.open();
        QSqlQuery q(db);
        q.exec(QStringLiteral("CREATE TABLE t (k INTEGER, v)"));
        q.exec(QStringLiteral("INSERT INTO t VALUES (1, '王建国、李晓明'), (2, 100.0), (3, 1.5), (4, NULL), (5, 42), "
                              "(6, ''), (7, X'41'), (8, 'O''Brien %_\\'), (9, 12345678901234)"));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("mkrows"));
    return path;
}
} // namespace

// The stream reads every kind of stored value as the Qt driver's query reads
// it, and binds values as Connection::exec binds them.
TEST(RowStream, ReadsAndBindsAsTheQueryDoes)
{
    QTemporaryDir dir;
    Connection c(makeDb(dir), OpenFlags::ReadOnly);

    QStringList expected;
    QSqlQuery q = c.exec(QStringLiteral("SELECT v FROM t ORDER BY k"));
    while (q.next())
        expected << q.value(0).toString();
    QStringList got;
    RowStream s(c, QStringLiteral("SELECT v FROM t ORDER BY k"));
    SharedTexts shared;
    QStringList gotShared;
    while (s.next()) {
        got << s.text(0);
        gotShared << shared.text(s, 0);
    }
    EXPECT_EQ(got, expected);
    EXPECT_EQ(gotShared, expected);
    EXPECT_EQ(expected.at(1), QStringLiteral("100"));

    struct Bind {
        QVariant value;
        qint64 key;   // the row it finds; 0 for none
    };
    const Bind binds[] = {{QStringLiteral("王建国、李晓明"), 1}, {100, 2}, {1.5, 3}, {42LL, 5},
                          {QString(), 0},  // Null equals nothing
                          {QByteArray("A"), 7}, {QStringLiteral("O'Brien %_\\"), 8}, {12345678901234LL, 9}};
    RowStream find(c, QStringLiteral("SELECT k FROM t WHERE v = ?"), {binds[0].value});
    for (const Bind &b : binds) {
        find.rebind({b.value});
        const bool found = find.next();
        EXPECT_EQ(found ? find.integer(0) : 0, b.key) << b.value.toString().toStdString();
    }
}

TEST(RowStream, FailureIsADbError)
{
    QTemporaryDir dir;
    Connection c(makeDb(dir), OpenFlags::ReadOnly);
    EXPECT_THROW(RowStream(c, QStringLiteral("SELECT nothere FROM t")), DbError);
    try {
        RowStream(c, QStringLiteral("SELECT * FROM missing"));
    } catch (const DbError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("数据库操作失败：数据库错误（错误码 1）"));
    }
}

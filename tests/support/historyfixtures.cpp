/*
 * Builds and inspects SQLite files for tests of the program's project history. Fixtures write
 * project rows through the program's db::Connection, and images and dumps read them back as sorted
 * or ordered text, so two states compare as plain strings. Other helpers forge what interrupted
 * writers leave behind (hot rollback journals, write-ahead logs, journals of unrelated files):
 * they run a transaction on a copy and move its companion file beside the target. Readers that
 * must ignore those companions open the file through onFileAlone as a read-only immutable URI.
 * Every failure is reported by throwing std::runtime_error.
 */
#include "historyfixtures.h"

#include "app/schema.h"
#include "platform/db/database.h"

#include <QDir>
#include <QFile>
#include <QtEndian>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlError>
#include <QSqlRecord>
#include <QUrl>

#include <functional>
#include <stdexcept>
#include <utility>

namespace qolva::test {

// All rows go in through one transaction on the main schema, committed only after the last insert;
// basicTheory chooses both the CG_LX text and the detail table.
void addFullProject(const QString &dbPath, const QString &name, const QString &unit, const QString &year, int persons,
                    bool basicTheory)
{
    db::Connection c(dbPath);
    db::Transaction tx(c, {QStringLiteral("main")});
    const QString type = basicTheory ? QStringLiteral("基础理论") : QStringLiteral("应用技术");
    c.exec(QStringLiteral("INSERT INTO JCSJB (MC_XMZ, MC_DW, CG_LX, DJ_RQ, XZ_DW, DZ_DW, LXR_DW, DH_DW, RYS, DWS, CG_MJ, "
                          "RW_LY, CG_SP, YY_QK, YY_FW, ZR_FW, ZG_BM, XM_ZTZ) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"),
           {name, unit, type, year, QStringLiteral("企业"), QStringLiteral("北京市海淀区'1号'"), QStringLiteral("张三"),
            QStringLiteral("010-1234"), QStringLiteral("张三、李四"), unit, QStringLiteral("非密"), QStringLiteral("计划"),
            QStringLiteral("国内领先"), QStringLiteral("已应用"), QStringLiteral("国内"), QStringLiteral("国内"),
            QStringLiteral("国家国防科技工业局"), QStringLiteral("12345678901.5")});
    // JS_SM is bound as bytes rather than text, so tableImage and the dumps show it as hex.
    c.exec(QStringLiteral("INSERT INTO XMJJ (MC_XMZ, MC_DW, DJ_RQ, JS_SM) VALUES (?,?,?,?)"),
           {name, unit, year, QByteArray("PK\x03\x04 summary of ") + name.toUtf8()});
    c.exec(QStringLiteral("INSERT INTO %1 (MC_XMZ, MC_DW, DJ_RQ) VALUES (?,?,?)")
               .arg(basicTheory ? QStringLiteral("zDetailInfo1") : QStringLiteral("zDetailInfo2")),
           {name, unit, year});
    c.exec(QStringLiteral("INSERT INTO zCompany (name, xiangmumingcheng, shenqingdanweimingcheng, xuhao, DJ_RQ) "
                          "VALUES (?,?,?,1,?)"),
           {unit, name, unit, year});
    // Members are numbered from 1: persons = 2 adds 完成人1 with xuhao 1 and 完成人2 with xuhao 2; zero
    // or a negative count adds none.
    for (int i = 1; i <= persons; ++i)
        c.exec(QStringLiteral("INSERT INTO zGroupMember (name, xiangmumingcheng, shenqingdanweimingcheng, xuhao, DJ_RQ) "
                              "VALUES (?,?,?,?,?)"),
               {QStringLiteral("完成人%1").arg(i), name, unit, i, year});
    // The item name carries %, _ and a backslash, which SQL LIKE patterns treat specially.
    c.exec(QStringLiteral("INSERT INTO zZhishichanquan (name, SN, xiangmumingcheng, shenqingdanweimingcheng, xuhao, DJ_RQ) "
                          "VALUES (?,?,?,?,1,?)"),
           {QStringLiteral("专利 50%_\\"), QStringLiteral("ZL001"), name, unit, year});
    tx.commit();
}

namespace {

// Nulls become <null>, byte arrays become lowercase hex, and everything else becomes its text;
// cells are joined by |. For example, a row (1, NULL, bytes 0A) gives "1|<null>|0a".
QString rowText(const QSqlQuery &q)
{
    QStringList cells;
    const QSqlRecord r = q.record();
    for (int i = 0; i < r.count(); ++i) {
        const QVariant v = q.value(i);
        if (v.isNull())
            cells << QStringLiteral("<null>");
        else if (v.typeId() == QMetaType::QByteArray)
            cells << QString::fromLatin1(v.toByteArray().toHex());
        else
            cells << v.toString();
    }
    return cells.join(QLatin1Char('|'));
}

} // namespace

// Only the columns schema::columnsOf lists are selected. A null year selects every row, while an
// empty but non-null year matches only rows whose DJ_RQ equals the empty text.
QStringList tableImage(const QString &dbPath, const QString &table, const QString &year)
{
    db::Connection c(dbPath);
    const QString cols = schema::columnsOf(table).join(QLatin1Char(','));
    QSqlQuery q = year.isNull() ? c.exec(QStringLiteral("SELECT %1 FROM %2").arg(cols, table))
                                : c.exec(QStringLiteral("SELECT %1 FROM %2 WHERE DJ_RQ = ?").arg(cols, table), {year});
    QStringList out;
    while (q.next())
        out << rowText(q);
    // Sorting makes the image independent of the order in which rows were stored.
    out.sort();
    return out;
}

namespace {

// The dump of dumpOf(), through a function that runs a statement.
QString dumpWith(const std::function<QSqlQuery(const QString &sql)> &run)
{
    QStringList out;
    QStringList tables;
    // The schema rows come first, ordered by type and then name, so definitions appear in a fixed
    // order; only entries of type table are dumped row by row.
    QSqlQuery m = run(QStringLiteral("SELECT type, name, sql FROM sqlite_master ORDER BY type, name"));
    while (m.next()) {
        out << rowText(m);
        if (m.value(0).toString() == QLatin1String("table"))
            tables << m.value(1).toString();
    }
    for (const QString &t : tables) {
        out << QStringLiteral("-- ") + t;
        // Unlike tableImage, rows keep their rowid order, so the same rows stored in a different
        // order give a different dump.
        QSqlQuery q = run(QStringLiteral("SELECT * FROM \"%1\" ORDER BY rowid").arg(t));
        while (q.next())
            out << rowText(q);
    }
    return out.join(QLatin1Char('\n'));
}

// Runs f on a connection to the file as it stands: read-only, immutable.
template <typename F> auto onFileAlone(const QString &dbPath, const QString &name, F f)
{
    // The result is default-constructed and stays so (an empty string for QString) when the file
    // cannot be opened.
    decltype(f(std::declval<QSqlDatabase &>())) result{};
    {
        QSqlDatabase d = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        // The immutable=1 URI parameter makes SQLite read the main file as it stands, without
        // locks and without looking at any journal or log beside it.
        d.setDatabaseName(QUrl::fromLocalFile(dbPath).toString(QUrl::FullyEncoded) + QStringLiteral("?immutable=1"));
        d.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_OPEN_READONLY"));
        if (d.open())
            result = f(d);
        d.close();
    }
    // The inner scope ends the QSqlDatabase handle before its connection name is removed.
    QSqlDatabase::removeDatabase(name);
    return result;
}

} // namespace

// Unlike dumpAlone, this goes through the program's own Connection, so whatever that connection
// does on opening happens first.
QString dumpOf(const QString &dbPath)
{
    db::Connection c(dbPath);
    return dumpWith([&c](const QString &sql) { return c.exec(sql); });
}

QString dumpAlone(const QString &dbPath)
{
    return onFileAlone(dbPath, QStringLiteral("dump-alone"), [](QSqlDatabase &d) {
        return dumpWith([&d](const QString &sql) {
            QSqlQuery q(d);
            q.setForwardOnly(true);
            if (!q.exec(sql))
                throw std::runtime_error("cannot dump: " + q.lastError().text().toStdString());
            return q;
        });
    });
}

// True only when a -journal file exists and its first eight bytes equal the fixed header; a
// missing or shorter file gives false.
bool hotJournal(const QString &dbPath)
{
    QFile j(dbPath + QStringLiteral("-journal"));
    return j.open(QIODevice::ReadOnly) && j.read(8) == QByteArray::fromHex("d9d505f920a163d7");
}

// An unreadable file gives the same empty array as an empty file.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// Zeroes four bytes at each of 24, 60, 68 and 92; offset 24 is the change counter that counterOf
// reads. A field that would run past the end of a short file is left as it is.
QByteArray bytesButMarks(const QString &path)
{
    QByteArray b = fileBytes(path);
    for (const int at : {24, 60, 68, 92})
        if (b.size() >= at + 4)
            b.replace(at, 4, QByteArray(4, '\0'));
    return b;
}

// For data.db this matches names such as .data.db.bak and data.db-journal, but not data.db itself;
// hidden and system entries are listed too.
QStringList besideFile(const QString &path)
{
    const QFileInfo fi(path);
    QStringList out = QDir(fi.absolutePath())
                          .entryList({QStringLiteral(".") + fi.fileName() + QStringLiteral(".*"),
                                      fi.fileName() + QStringLiteral("-*")},
                                     QDir::Files | QDir::Hidden | QDir::System);
    out.sort();
    return out;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write " + path.toStdString());
    f.write(bytes);
}

// A one-page cache and 200 inserts of 2000 bytes make the transaction outgrow memory, so pages of
// the copy change before any commit. The copy's journal is taken while the transaction is still
// open and then placed beside dbPath. Because the copy starts byte-equal to dbPath, the journal's
// saved pages fit dbPath.
void plantHotJournal(const QString &dbPath)
{
    const QString copy = dbPath + QStringLiteral(".crash");
    QFile::remove(copy);
    QFile::copy(dbPath, copy);
    {
        db::Connection c(copy);
        c.exec(QStringLiteral("PRAGMA cache_size=1"));
        c.exec(QStringLiteral("BEGIN"));
        for (int i = 0; i < 200; ++i)
            c.exec(QStringLiteral("INSERT INTO XMJJ (MC_XMZ, MC_DW, JS_SM) VALUES ('crash', 'crash', ?)"),
                   {QByteArray(2000, 'x')});
        c.exec(QStringLiteral("UPDATE JCSJB SET MC_XMZ = 'crash'"));
        // QFile::copy does not overwrite, so an older journal must go first.
        QFile::remove(dbPath + QStringLiteral("-journal"));
        if (!QFile::copy(copy + QStringLiteral("-journal"), dbPath + QStringLiteral("-journal")))
            throw std::runtime_error("no journal to plant");
        // Rolling back restores the copy, which is then deleted; only the planted journal remains.
        c.exec(QStringLiteral("ROLLBACK"));
    }
    QFile::remove(copy);
}

// The other database uses a 1024-byte page and random blobs of 20000 and 50000 bytes under a
// two-page cache. The transaction is left open, so its journal stays hot when it is copied.
void plantForeignHotJournal(const QString &dbPath)
{
    const QString other = dbPath + QStringLiteral(".other");
    const QString name = QStringLiteral("foreign-journal");
    QFile::remove(other);
    {
        QSqlDatabase d = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        d.setDatabaseName(other);
        if (!d.open())
            throw std::runtime_error("cannot make the other database");
        QSqlQuery q(d);
        for (const char *sql : {"PRAGMA page_size=1024", "CREATE TABLE other (v)",
                                "INSERT INTO other VALUES (randomblob(20000))", "PRAGMA cache_size=2", "BEGIN",
                                "UPDATE other SET v = randomblob(20000)", "INSERT INTO other VALUES (randomblob(50000))"})
            q.exec(QString::fromLatin1(sql));
        QFile::remove(dbPath + QStringLiteral("-journal"));
        if (!QFile::copy(other + QStringLiteral("-journal"), dbPath + QStringLiteral("-journal")))
            throw std::runtime_error("no journal to plant");
        q.exec(QStringLiteral("ROLLBACK"));
        q.finish();
        d.close();
    }
    QSqlDatabase::removeDatabase(name);
    QFile::remove(other);
    QFile j(dbPath + QStringLiteral("-journal"));
    // The copied journal must still start with the fixed header, or hotJournal would not see it
    // and the fixture would prove nothing.
    if (!j.open(QIODevice::ReadOnly) || j.read(8) != QByteArray::fromHex("d9d505f920a163d7"))
        throw std::runtime_error("the planted journal is not hot");
}

void leaveWriteAheadLog(const QString &dbPath, const QStringList &statements)
{
    const QString name = QStringLiteral("write-ahead-log");
    const QString copy = dbPath + QStringLiteral(".copied");
    const auto fail = [](const char *what) { throw std::runtime_error(what); };
    {
        QSqlDatabase d = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        d.setDatabaseName(dbPath);
        if (!d.open())
            fail("cannot open the file");
        QSqlQuery q(d);
        if (!q.exec(QStringLiteral("PRAGMA journal_mode=WAL")) || !q.next() || q.value(0).toString() != QLatin1String("wal"))
            fail("no write-ahead-log mode");
        // With automatic checkpoints off, every change the statements make stays in the -wal file
        // and not in the main file.
        q.exec(QStringLiteral("PRAGMA wal_autocheckpoint=0"));
        for (const QString &sql : statements)
            if (!q.exec(sql))
                fail("a statement failed");
        q.finish();
        // The copy taken while the file is open; its closing then folds the
        // log into the file and removes it.
        for (const char *suffix : {"", "-wal"}) {
            QFile::remove(copy + QLatin1String(suffix));
            if (!QFile::copy(dbPath + QLatin1String(suffix), copy + QLatin1String(suffix)))
                fail("cannot copy the file or its log");
        }
        d.close();
    }
    // The copies then replace the file and its log, undoing what the close did to them.
    QSqlDatabase::removeDatabase(name);
    for (const char *suffix : {"", "-wal"}) {
        QFile::remove(dbPath + QLatin1String(suffix));
        if (!QFile::rename(copy + QLatin1String(suffix), dbPath + QLatin1String(suffix)))
            fail("cannot put the copy in place");
    }
    // The -shm file is removed, so only the file and its log remain.
    QFile::remove(dbPath + QStringLiteral("-shm"));
    if (journalModeBytes(dbPath) != QByteArray("\x02\x02", 2))
        fail("the header does not say write-ahead log");
}

namespace {
// Moves a companion of one file beside another, in place of its own.
void moveCompanion(const QString &from, const QString &to, const char *suffix)
{
    // The destination companion is removed first because QFile::rename fails when the target
    // exists.
    QFile::remove(to + QLatin1String(suffix));
    if (!QFile::rename(from + QLatin1String(suffix), to + QLatin1String(suffix)))
        throw std::runtime_error("cannot move the companion");
}
} // namespace

// The source is either a fresh database with its own notes table or a copy of `from`. Its
// write-ahead log is moved beside dbPath, and the source's main file is then deleted.
void plantOtherWriteAheadLog(const QString &dbPath, const QString &from, const QStringList &statements)
{
    const QString copy = dbPath + QStringLiteral(".source");
    QFile::remove(copy);
    if (from.isEmpty()) {
        const QString name = QStringLiteral("other-program");
        {
            QSqlDatabase d = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            d.setDatabaseName(copy);
            if (!d.open())
                throw std::runtime_error("cannot make the other database");
            QSqlQuery q(d);
            for (const char *sql : {"CREATE TABLE notes (id INTEGER PRIMARY KEY, body)",
                                    "INSERT INTO notes (body) VALUES (randomblob(9000))"})
                q.exec(QString::fromLatin1(sql));
            d.close();
        }
        QSqlDatabase::removeDatabase(name);
    } else if (!QFile::copy(from, copy)) {
        throw std::runtime_error("cannot copy the source");
    }
    leaveWriteAheadLog(copy, statements);
    moveCompanion(copy, dbPath, "-wal");
    QFile::remove(copy);
}

// The copy of `from` is brought up to dbPath's counter by empty commits. If it is already ahead,
// the counters cannot meet, and the function throws before anything is planted.
void plantOtherHotJournal(const QString &dbPath, const QString &from)
{
    const QString copy = dbPath + QStringLiteral(".source");
    QFile::remove(copy);
    if (!QFile::copy(from, copy))
        throw std::runtime_error("cannot copy the source");
    // Two files made from one blank file meet at the same counter.
    commitUpTo(copy, counterOf(dbPath));
    if (counterOf(copy) != counterOf(dbPath))
        throw std::runtime_error("the source is ahead of the file");
    plantHotJournal(copy);
    moveCompanion(copy, dbPath, "-journal");
    QFile::remove(copy);
}

// Reads four big-endian bytes at offset 24; bytes 00 00 00 07 give 7. A file shorter than 28
// bytes, or an unreadable one, gives 0.
quint32 counterOf(const QString &dbPath)
{
    const QByteArray b = fileBytes(dbPath).left(28);
    return b.size() == 28 ? qFromBigEndian<quint32>(b.constData() + 24) : 0;
}

// The UPDATE matches no row (WHERE 0), so any change to the counter comes from what the program
// writes on a commit; an unchanged counter throws.
void commitOnce(const QString &dbPath)
{
    const quint32 before = counterOf(dbPath);
    db::Connection(dbPath).exec(QStringLiteral("UPDATE JCSJB SET BZHU2 = BZHU2 WHERE 0"));
    if (counterOf(dbPath) == before)
        throw std::runtime_error("a commit left the change counter as it was: not a file of the data folder");
}

// Does nothing when the counter is already at or past the target.
void commitUpTo(const QString &dbPath, quint32 counter)
{
    while (counterOf(dbPath) < counter)
        commitOnce(dbPath);
}

QString integrityAlone(const QString &dbPath)
{
    return onFileAlone(dbPath, QStringLiteral("integrity-alone"), [](QSqlDatabase &d) {
        QSqlQuery q(d);
        // Gives the first row of the check ("ok" on success) or the query's error text; a file
        // that cannot be opened gives an empty string.
        return q.exec(QStringLiteral("PRAGMA integrity_check")) && q.next() ? q.value(0).toString() : q.lastError().text();
    });
}

// Gives an empty array when the file cannot be opened or sought, and fewer than two bytes for a
// file that ends early.
QByteArray journalModeBytes(const QString &dbPath)
{
    QFile f(dbPath);
    if (!f.open(QIODevice::ReadOnly) || !f.seek(18))
        return {};
    return f.read(2);
}

// The table name is inserted unquoted into the statement, and the trigger is always named
// planted_abort.
void plantAbortTrigger(const QString &dbPath, const QString &table)
{
    db::Connection c(dbPath);
    c.exec(QStringLiteral("CREATE TRIGGER planted_abort BEFORE INSERT ON %1 BEGIN SELECT RAISE(ABORT, 'planted'); END")
               .arg(table));
}

} // namespace qolva::test

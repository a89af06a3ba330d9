#include <gtest/gtest.h>

#include "platform/db/companions.h"
#include "platform/db/database.h"
#include "platform/db/rowstream.h"

#include <sqlite3.h>

#include <QFile>
#include <QDir>
#include <QTemporaryDir>

#include <functional>
#include <map>
#include <string>
#include <utility>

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

// The folder "marked" of dir is the one whose files carry marks, for the
// test's time: the files beside it are files without marks.
struct MarkedFolder {
    explicit MarkedFolder(const QTemporaryDir &dir)
    {
        QDir(dir.path()).mkdir(QStringLiteral("marked"));
        setMarkedFolder(dir.filePath(QStringLiteral("marked")));
    }
    ~MarkedFolder() { setMarkedFolder(QString()); }
    MarkedFolder(const MarkedFolder &) = delete;
    MarkedFolder &operator=(const MarkedFolder &) = delete;
};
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

// A transaction holds the write lock of each file it writes from its start,
// before it reads anything of it, so that another program that wants to
// write waits; a file without marks (an award program's database) keeps its
// header fields as they were, a marked file gets its marks renewed.
TEST(Database, ATransactionHoldsTheWriteLockOfWhatItWritesFromItsStart)
{
    QTemporaryDir dir;
    const MarkedFolder marks(dir);
    const QString unmarked = makeDb(dir, QStringLiteral("award.mdb"));
    const QString marked = makeDb(dir, QStringLiteral("marked/own.mdb"));
    markNewFile(marked);
    Connection(unmarked).exec(QStringLiteral("PRAGMA user_version = 7"));
    Connection(unmarked).exec(QStringLiteral("PRAGMA application_id = 9"));
    const auto header = [](const QString &path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.read(72).mid(60) : QByteArray();
    };
    // Another program that does not wait.
    const auto otherProgramMayWrite = [](const QString &path) {
        sqlite3 *h = nullptr;
        sqlite3_open(QFile::encodeName(path).constData(), &h);
        const int rc = sqlite3_exec(h, "BEGIN IMMEDIATE; ROLLBACK;", nullptr, nullptr, nullptr);
        sqlite3_close(h);
        return rc == SQLITE_OK;
    };
    const QByteArray unmarkedHeader = header(unmarked);
    const QByteArray markedHeader = header(marked);
    {
        Connection c(unmarked);
        c.attach(marked, QStringLiteral("own"));
        c.attach(makeDb(dir, QStringLiteral("read.mdb")), QStringLiteral("rd"));
        Transaction t(c, {QStringLiteral("own"), QStringLiteral("main")});
        EXPECT_FALSE(otherProgramMayWrite(unmarked));
        EXPECT_FALSE(otherProgramMayWrite(marked));
        EXPECT_TRUE(otherProgramMayWrite(dir.filePath(QStringLiteral("read.mdb"))));
        c.exec(QStringLiteral("INSERT INTO main.t SELECT * FROM rd.t"));
        t.commit();
    }
    EXPECT_TRUE(otherProgramMayWrite(unmarked));
    EXPECT_EQ(header(unmarked), unmarkedHeader);
    EXPECT_NE(header(marked), markedHeader);
}

namespace {

// SQLite's own file system, counting the syncs of every file it opens, by
// the file's name, while it is installed.
class SyncCount {
public:
    SyncCount()
    {
        s_base = sqlite3_vfs_find(nullptr);
        m_vfs = *s_base;
        m_vfs.zName = "counting-syncs";
        m_vfs.xOpen = &SyncCount::open;
        sqlite3_vfs_register(&m_vfs, 1);
    }
    ~SyncCount()
    {
        sqlite3_vfs_register(s_base, 1);
        sqlite3_vfs_unregister(&m_vfs);
    }
    SyncCount(const SyncCount &) = delete;
    SyncCount &operator=(const SyncCount &) = delete;
    // The syncs of the file and of every file named after it (its journal).
    int of(const QString &path) const
    {
        int n = 0;
        for (const auto &[name, count] : s_syncs)
            if (name.rfind(QFile::encodeName(path).toStdString(), 0) == 0)
                n += count;
        return n;
    }

private:
    static int open(sqlite3_vfs *, const char *name, sqlite3_file *f, int flags, int *outFlags)
    {
        const int rc = s_base->xOpen(s_base, name, f, flags, outFlags);
        if (rc != SQLITE_OK || !name || !f->pMethods)
            return rc;
        auto it = s_wrapped.find(f->pMethods);
        if (it == s_wrapped.end()) {
            sqlite3_io_methods wrapped = *f->pMethods;
            wrapped.xSync = &SyncCount::sync;
            wrapped.xClose = &SyncCount::close;
            it = s_wrapped.emplace(f->pMethods, wrapped).first;
        }
        s_files[f] = {name, f->pMethods};
        f->pMethods = &it->second;
        return rc;
    }
    static int sync(sqlite3_file *f, int flags)
    {
        ++s_syncs[s_files.at(f).first];
        return s_files.at(f).second->xSync(f, flags);
    }
    static int close(sqlite3_file *f)
    {
        const sqlite3_io_methods *own = s_files.at(f).second;
        s_files.erase(f);
        return own->xClose(f);
    }

    sqlite3_vfs m_vfs{};
    static inline sqlite3_vfs *s_base = nullptr;
    static inline std::map<const sqlite3_io_methods *, sqlite3_io_methods> s_wrapped;
    static inline std::map<sqlite3_file *, std::pair<std::string, const sqlite3_io_methods *>> s_files;
    static inline std::map<std::string, int> s_syncs;
};

} // namespace

// A file that a transaction holds for writing but does not change (an award
// program's database that a code change names, none of whose rows it
// changes) stays byte for byte and costs no sync: no journal, no commit of
// its own.
TEST(Database, AFileHeldButNotChangedStaysByteForByteAndCostsNoSync)
{
    QTemporaryDir dir;
    const MarkedFolder marks(dir);
    const QString changed = makeDb(dir, QStringLiteral("changed.mdb"));
    const QString unchanged = makeDb(dir, QStringLiteral("unchanged.mdb"));
    Connection(unchanged).exec(QStringLiteral("INSERT INTO t VALUES ('a', 'b')"));
    const auto bytes = [](const QString &path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray before = bytes(unchanged);
    const SyncCount syncs;
    {
        Connection c(changed);
        c.attach(unchanged, QStringLiteral("other"));
        Transaction t(c, {QStringLiteral("main"), QStringLiteral("other")});
        c.exec(QStringLiteral("INSERT INTO main.t VALUES ('x', 'y')"));
        c.exec(QStringLiteral("UPDATE other.t SET unit = 'z' WHERE name = 'nobody'"));
        t.commit();
    }
    EXPECT_TRUE(bytes(unchanged) == before);
    EXPECT_EQ(syncs.of(unchanged), 0);
    EXPECT_GT(syncs.of(changed), 0);
}

TEST(Database, TransactionRollsBackUnlessCommitted)
{
    QTemporaryDir dir;
    const QString path = makeDb(dir, QStringLiteral("b.mdb"));
    Connection c(path);
    try {
        Transaction t(c, {QStringLiteral("main")});
        c.exec(QStringLiteral("INSERT INTO t VALUES ('a','b')"));
        c.exec(QStringLiteral("INSERT INTO nosuchtable VALUES (1)"));
        t.commit();
    } catch (const DbError &) {
    }
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT count(*) FROM t")).toInt(), 0);
    {
        Transaction t(c, {QStringLiteral("main")});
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

namespace {
// A crash image: the database file and its hot journal as a kill in the
// middle of a transaction leaves them (the journal is written before the
// file's pages change, so copying both mid-transaction gives that state).
void makeCrashImage(const QString &committed, const QString &image)
{
    {
        Connection c(committed);
        c.exec(QStringLiteral("PRAGMA cache_size=1"));
        c.exec(QStringLiteral("BEGIN"));
        for (int i = 0; i < 300; ++i)
            c.exec(QStringLiteral("INSERT INTO t VALUES (?, ?)"), {QString(500, QLatin1Char('x')), i});
        ASSERT_TRUE(QFileInfo::exists(committed + QStringLiteral("-journal")));
        QFile::remove(image);
        QFile::remove(image + QStringLiteral("-journal"));
        ASSERT_TRUE(QFile::copy(committed, image));
        ASSERT_TRUE(QFile::copy(committed + QStringLiteral("-journal"), image + QStringLiteral("-journal")));
        c.exec(QStringLiteral("ROLLBACK"));
    }
}
} // namespace

TEST(Database, WholeFileReplacementLetsNoOldJournalSurvive)
{
    QTemporaryDir dir;
    const QString source = makeDb(dir, QStringLiteral("source.mdb"));
    {
        Connection c(source);
        c.exec(QStringLiteral("INSERT INTO t VALUES ('new', 'u')"));
    }
    const QString base = makeDb(dir, QStringLiteral("base.mdb"));
    const QString target = dir.filePath(QStringLiteral("target.mdb"));
    makeCrashImage(base, target);

    // A copy left beside the target by a killed run is written over.
    QFile stale(dir.filePath(QStringLiteral(".target.mdb.new")));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.write("half");
    stale.close();

    copyWholeFileOver(source, target);
    EXPECT_FALSE(QFileInfo::exists(target + QStringLiteral("-journal")));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral(".target.mdb.new"))));
    {
        Connection c(target);
        EXPECT_EQ(c.scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
        EXPECT_EQ(c.scalar(QStringLiteral("SELECT count(*) FROM t")).toInt(), 1);
        EXPECT_EQ(c.scalar(QStringLiteral("SELECT name FROM t")).toString(), QStringLiteral("new"));
    }

    // A journal killed before its first sync (no header yet) is never rolled
    // back: it does not block the next replacement.
    QFile unsynced(target + QStringLiteral("-journal"));
    ASSERT_TRUE(unsynced.open(QIODevice::WriteOnly));
    unsynced.write(QByteArray(512, '\0'));
    unsynced.close();
    copyWholeFileOver(base, target);
    EXPECT_FALSE(QFileInfo::exists(target + QStringLiteral("-journal")));
}

// A replacement killed while the old file and its journal stood aside: the
// next open puts them back (the journal is then rolled back into the file it
// came from); one killed after the new file arrived leaves nothing aside.
TEST(Database, AnInterruptedReplacementIsSettledOnTheNextOpen)
{
    QTemporaryDir dir;
    const QString base = makeDb(dir, QStringLiteral("base.mdb"));
    const QString target = dir.filePath(QStringLiteral("target.mdb"));
    const QString aside = dir.filePath(QStringLiteral(".target.mdb.old"));
    makeCrashImage(base, target);
    ASSERT_TRUE(QFile::rename(target, aside));
    ASSERT_TRUE(QFile::rename(target + QStringLiteral("-journal"), aside + QStringLiteral("-journal")));
    {
        Connection c(target);
        EXPECT_EQ(c.scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
        EXPECT_EQ(c.scalar(QStringLiteral("SELECT count(*) FROM t")).toInt(), 0);
    }
    EXPECT_FALSE(QFileInfo::exists(aside));
    EXPECT_FALSE(QFileInfo::exists(aside + QStringLiteral("-journal")));

    makeCrashImage(base, aside);
    {
        Connection c(target);
        EXPECT_EQ(c.scalar(QStringLiteral("SELECT count(*) FROM t")).toInt(), 0);
    }
    EXPECT_FALSE(QFileInfo::exists(aside));
    EXPECT_FALSE(QFileInfo::exists(aside + QStringLiteral("-journal")));
}

TEST(Database, WholeFileReplacementReportsFailuresAndKeepsTheTarget)
{
    QTemporaryDir dir;
    const QString target = makeDb(dir, QStringLiteral("target.mdb"));
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray before = f.readAll();
    f.close();

    EXPECT_THROW(copyWholeFileOver(dir.filePath(QStringLiteral("missing.mdb")), target), DbError);
    try {
        replaceWholeFile(target, [](const QString &) { throw DbError(QStringLiteral("boom")); });
        FAIL();
    } catch (const DbError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("boom"));
    }
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

namespace {
// Another program's exclusive lock on a file (a handle of its own, which the
// program's connections wait for as for another process), kept while it lives.
struct ExclusiveHolder {
    explicit ExclusiveHolder(const QString &path)
    {
        sqlite3_open(QFile::encodeName(path).constData(), &h);
        ok = sqlite3_exec(h, "BEGIN EXCLUSIVE; CREATE TABLE holder (x);", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    ~ExclusiveHolder()
    {
        sqlite3_exec(h, "ROLLBACK;", nullptr, nullptr, nullptr);
        sqlite3_close(h);
    }
    sqlite3 *h = nullptr;
    bool ok = false;
};
} // namespace

// A statement that another program's lock keeps from a file is one kind of
// failure, however far it got: at its prepare (a fresh connection reads the
// file's schema then), at a step of a statement prepared earlier, in a
// statement run once per row or read row by row. Each names the file.
TEST(Database, EveryFailureUnderAnotherProgramsLockIsHeld)
{
    QTemporaryDir dir;
    const QString path = makeDb(dir, QStringLiteral("held.mdb"));
    const std::pair<const char *, std::function<void(Connection &)>> steps[] = {
        {"exec", [](Connection &c) { c.exec(QStringLiteral("SELECT count(*) FROM t")); }},
        {"execEach",
         [](Connection &c) {
             c.execEach(QStringLiteral("INSERT INTO t VALUES (?, ?)"), {{QStringLiteral("a"), QStringLiteral("b")}});
         }},
        {"row stream prepared", [](Connection &c) { RowStream(c, QStringLiteral("SELECT * FROM t")).next(); }},
    };
    for (const auto &[what, step] : steps) {
        Connection c(path, OpenFlags::Outside);
        const ExclusiveHolder other(path);
        ASSERT_TRUE(other.ok);
        const NoLockWait atOnce;
        try {
            step(c);
            ADD_FAILURE() << what;
        } catch (const DbError &e) {
            EXPECT_TRUE(e.held()) << what;
            EXPECT_EQ(e.message(), heldText(path)) << what << " " << e.message().toStdString();
        }
    }
    // A statement prepared before the lock, stepped under it.
    Connection c(path, OpenFlags::Outside);
    RowStream rows(c, QStringLiteral("SELECT * FROM t"));
    const ExclusiveHolder other(path);
    ASSERT_TRUE(other.ok);
    const NoLockWait atOnce;
    try {
        rows.next();
        ADD_FAILURE();
    } catch (const DbError &e) {
        EXPECT_TRUE(e.held());
        EXPECT_EQ(e.message(), heldText(path));
    }
}

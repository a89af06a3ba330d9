// What lies beside a database file, judged by what it holds: the lock
// table's holds, journals (a write cut short, a backup's newer journal,
// leftovers), logs, and the page-1 image every write of the program leaves.
#include <gtest/gtest.h>

#include "platform/db/companions.h"
#include "platform/db/database.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <sys/sysmacros.h>

using namespace qolva::db;

namespace {

void run(const QString &path, const QStringList &statements)
{
    sqlite3 *h = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &h), SQLITE_OK);
    for (const QString &sql : statements)
        ASSERT_EQ(sqlite3_exec(h, sql.toUtf8().constData(), nullptr, nullptr, nullptr), SQLITE_OK) << qPrintable(sql);
    sqlite3_close(h);
}

QByteArray bytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void write(const QString &path, const QByteArray &b)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(b);
}

QString dump(const QString &path)
{
    Connection c(path, OpenFlags::Outside | OpenFlags::ReadOnly);
    QStringList rows;
    QSqlQuery q = c.exec(QStringLiteral("SELECT id, body FROM t ORDER BY id"));
    while (q.next())
        rows << q.value(0).toString() + QLatin1Char(':') + q.value(1).toString();
    return rows.join(QLatin1Char('\n'));
}

quint32 be32(const QByteArray &b, int at)
{
    const auto *p = reinterpret_cast<const uchar *>(b.constData() + at);
    return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | p[3];
}

void putBe32(QByteArray &b, int at, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = char(v >> (24 - 8 * i));
}

// A database of 300 rows in pages of pageSize.
QString makeDb(const QTemporaryDir &dir, const QString &name, int pageSize = 4096)
{
    const QString path = dir.filePath(name);
    run(path, {QStringLiteral("PRAGMA page_size=%1").arg(pageSize),
               QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, body TEXT)"),
               QStringLiteral("CREATE INDEX t_body ON t(body)"),
               QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<300) "
                              "INSERT INTO t SELECT i, 'row ' || i || ' ' || hex(randomblob(200)) FROM n")});
    return path;
}

// The file and its journal as a kill would leave them in the middle of a
// write of the program's own (a Transaction): its pages have reached the
// file. crash receives both.
void crashAWrite(const QString &path, const QString &crash)
{
    const QString work = path + QStringLiteral(".work");
    QFile::remove(work);
    ASSERT_TRUE(QFile::copy(path, work));
    {
        Connection c(work);
        c.exec(QStringLiteral("PRAGMA cache_size=2"));
        Transaction t(c, {QStringLiteral("main")});
        c.exec(QStringLiteral("UPDATE t SET body = 'changed ' || id || hex(randomblob(300))"));
        c.exec(QStringLiteral("DELETE FROM t WHERE id > 250"));
        QFile::remove(crash);
        QFile::remove(crash + QStringLiteral("-journal"));
        ASSERT_TRUE(QFile::copy(work + QStringLiteral("-journal"), crash + QStringLiteral("-journal")));
        ASSERT_TRUE(QFile::copy(work, crash));
    }
    QFile::remove(work);
}

// A journal written by hand: one header of the given page size and size in
// pages, then one record of page pgno holding image, checksummed.
QByteArray handJournal(quint32 pageSize, quint32 pages, quint32 pgno, const QByteArray &image, bool goodSum = true,
                       quint32 nonce = 12345)
{
    const int sector = 512;
    QByteArray j(sector, '\0');
    const uchar magic[8] = {0xd9, 0xd5, 0x05, 0xf9, 0x20, 0xa1, 0x63, 0xd7};
    std::memcpy(j.data(), magic, 8);
    putBe32(j, 8, 1);
    putBe32(j, 12, nonce);
    putBe32(j, 16, pages);
    putBe32(j, 20, sector);
    putBe32(j, 24, pageSize);
    QByteArray rec(4, '\0');
    putBe32(rec, 0, pgno);
    rec += image.left(int(pageSize)).leftJustified(int(pageSize), '\0');
    quint32 sum = nonce;
    for (int i = int(pageSize) - 200; i > 0; i -= 200)
        sum += uchar(rec.at(4 + i));
    QByteArray tail(4, '\0');
    putBe32(tail, 0, goodSum ? sum : sum + 1);
    return j + rec + tail;
}

} // namespace

// The lock table as the kernel writes it, on ext4 and on btrfs, where it
// names the file system's device while stat() gives the subvolume's.
TEST(Companions, LockTableFindsAnotherProgramsHold)
{
    LockTarget ext4{100, {makedev(8, 1)}, false};
    LockTarget btrfs{100, {makedev(0, 0x2a), makedev(0, 0x28)}, false};
    LockTarget btrfsStatOnly{100, {makedev(0, 0x2a)}, false};
    LockTarget index{200, {makedev(8, 1)}, true};
    LockTarget btrfsAnyLock{100, {makedev(0, 0x2a), makedev(0, 0x28)}, true};
    struct Case {
        const char *what;
        const char *line;
        LockTarget target;
        bool held;
    } cases[] = {
        {"a writer on ext4", "1: POSIX  ADVISORY  WRITE 999 08:01:100 1073741825 1073741825", ext4, true},
        {"a writer on btrfs", "1: POSIX  ADVISORY  WRITE 999 00:28:100 1073741825 1073741825", btrfs, true},
        {"btrfs by stat() alone misses it", "1: POSIX  ADVISORY  WRITE 999 00:28:100 1073741825 1073741825",
         btrfsStatOnly, false},
        {"an open-file-description lock", "7: OFDLCK ADVISORY  WRITE -1 00:28:100 0 EOF", btrfs, true},
        {"a reader is no hold", "1: POSIX  ADVISORY  READ 999 08:01:100 1073741826 1073742335", ext4, false},
        {"a reader of the log's index is", "2: POSIX  ADVISORY  READ 999 08:01:200 128 128", index, true},
        {"a reader, where any lock counts, on btrfs", "1: POSIX  ADVISORY  READ 999 00:28:100 1073741826 1073742335",
         btrfsAnyLock, true},
        {"this process", "1: POSIX  ADVISORY  WRITE 42 08:01:100 1073741825 1073741825", ext4, false},
        {"a process waiting", "1: -> POSIX  ADVISORY  WRITE 999 08:01:100 1073741825 1073741825", ext4, false},
        {"another file", "1: POSIX  ADVISORY  WRITE 999 08:01:101 0 EOF", ext4, false},
        {"another device", "1: POSIX  ADVISORY  WRITE 999 08:02:100 0 EOF", ext4, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(lockTableHolds(QByteArray("9: FLOCK  ADVISORY  WRITE 5 08:01:7 0 EOF\n") + c.line, 42, {c.target}),
                  c.held)
            << c.what;
    EXPECT_FALSE(lockTableHolds({}, 42, {ext4}));
}

// The journal a write of the program's own leaves when cut short, beside the
// file it was writing: rolled back in place, nothing beside, no notice. The
// same journal beside a backup of the file from before later writes: kept
// aside with one notice, the backup byte for byte.
TEST(Companions, AWriteCutShortIsRolledBackAndABackupKeepsItsBytes)
{
    QTemporaryDir dir;
    setMarkedFolder(dir.path());
    const QString path = makeDb(dir, QStringLiteral("a.mdb"));
    const QString backup = dir.filePath(QStringLiteral("backup.mdb"));
    ASSERT_TRUE(QFile::copy(path, backup));
    for (int i = 0; i < 3; ++i)
        run(path, {QStringLiteral("UPDATE t SET body = body || 'x' WHERE id = %1").arg(i + 1)});
    const QString before = dump(path);
    const QString crash = dir.filePath(QStringLiteral("crash.mdb"));
    crashAWrite(path, crash);
    const QByteArray journal = bytes(crash + QStringLiteral("-journal"));
    ASSERT_NE(bytes(crash), bytes(path)) << "the write's pages reached the file";
    // The first record is page 1.
    ASSERT_EQ(be32(journal, int(be32(journal, 20))), 1u);

    EXPECT_EQ(judgeJournal(crash, crash + QStringLiteral("-journal")), JournalVerdict::Own);
    EXPECT_EQ(settleCompanions(crash), QString());
    EXPECT_FALSE(QFile::exists(crash + QStringLiteral("-journal")));
    EXPECT_EQ(dump(crash), before);

    // The backup copied back by hand beside the newer file's journal.
    const QByteArray backupBytes = bytes(backup);
    write(backup + QStringLiteral("-journal"), journal);
    EXPECT_EQ(judgeJournal(backup, backup + QStringLiteral("-journal")), JournalVerdict::Foreign);
    const QString notice = settleCompanions(backup);
    EXPECT_TRUE(notice.contains(QDir::toNativeSeparators(backup + QStringLiteral("-journal.未采用")))) << qPrintable(notice);
    EXPECT_TRUE(notice.endsWith(QStringLiteral("未作改动。"))) << qPrintable(notice);
    EXPECT_EQ(bytes(backup), backupBytes);
    EXPECT_EQ(bytes(backup + QStringLiteral("-journal.未采用")), journal);
    EXPECT_FALSE(QFile::exists(backup + QStringLiteral("-journal")));
}

// A file whose write was cut short, and a copy of it from before that write
// which then went on by a committed write of its own, brought back over the
// file beside the journal: both descend from the state the journal's image
// names, but the copy's mark is not the one the journal confirms. So too
// for two files of an earlier build, one of which had this build's first
// write: kept aside, the file byte for byte, one notice.
TEST(Companions, ACopyThatWentOnByAWriteOfItsOwnKeepsItsBytes)
{
    for (const bool earlierBuild : {false, true}) {
        SCOPED_TRACE(earlierBuild ? "files of an earlier build" : "marked files");
        QTemporaryDir dir;
        setMarkedFolder(dir.path());
        qolva::db::testing::setEarlierWrites(earlierBuild ? qolva::db::testing::EarlierWrites::WithoutMarks
                                                                 : qolva::db::testing::EarlierWrites::None);
        const QString path = makeDb(dir, QStringLiteral("a.mdb"));
        if (!earlierBuild)
            markNewFile(path);
        const QString copy = dir.filePath(QStringLiteral("copy.mdb"));
        ASSERT_TRUE(QFile::copy(path, copy));
        qolva::db::testing::setEarlierWrites(qolva::db::testing::EarlierWrites::None);
        {
            Connection c(copy);
            c.exec(QStringLiteral("UPDATE t SET body = 'copy' WHERE id = 1"));
        }
        const QString crash = dir.filePath(QStringLiteral("crash.mdb"));
        crashAWrite(path, crash);
        const QByteArray journal = bytes(crash + QStringLiteral("-journal"));
        const QByteArray copyBytes = bytes(copy);
        write(crash, copyBytes);
        EXPECT_EQ(judgeJournal(crash, crash + QStringLiteral("-journal")), JournalVerdict::Foreign);
        const QString notice = settleCompanions(crash);
        EXPECT_TRUE(notice.endsWith(QStringLiteral("未作改动。"))) << qPrintable(notice);
        EXPECT_EQ(bytes(crash), copyBytes);
        EXPECT_EQ(bytes(crash + QStringLiteral("-journal.未采用")), journal);
    }
}

// A journal by the image of page 1 it holds, or, without one, by the size
// the write began with against the size the file's page 1 records.
TEST(Companions, AJournalIsToldByPageSizeAndPageOne)
{
    QTemporaryDir dir;
    const QString path = makeDb(dir, QStringLiteral("a.mdb"));
    const QByteArray file = bytes(path);
    const quint32 counter = be32(file, 24);
    const quint32 pages = be32(file, 28);
    const auto pageOneWith = [&file](quint32 c) {
        QByteArray p = file.left(4096);
        putBe32(p, 24, c);
        putBe32(p, 92, c);
        return p;
    };
    struct Case {
        const char *what;
        QByteArray journal;
        JournalVerdict verdict;
    } cases[] = {
        {"page 1 as the file has it", handJournal(4096, pages, 1, pageOneWith(counter)), JournalVerdict::Own},
        {"page 1 before the commit", handJournal(4096, pages, 1, pageOneWith(counter - 1)), JournalVerdict::Own},
        {"page 1 of an older state", handJournal(4096, pages, 1, pageOneWith(counter - 2)), JournalVerdict::Foreign},
        {"page 1 of a newer state", handJournal(4096, pages, 1, pageOneWith(counter + 1)), JournalVerdict::Foreign},
        {"page 1 failing its checksum, size fits", handJournal(4096, pages, 1, pageOneWith(counter + 5), false),
         JournalVerdict::Own},
        {"no page 1, the size it began with", handJournal(4096, pages, 2, file.mid(4096)), JournalVerdict::Own},
        {"no page 1, another size", handJournal(4096, pages + 3, 2, file.mid(4096)), JournalVerdict::Foreign},
        {"another page size", handJournal(1024, pages * 4, 2, file.mid(1024)), JournalVerdict::Foreign},
        {"a file that was empty", handJournal(4096, 0, 1, pageOneWith(counter)), JournalVerdict::Foreign},
        {"empty", QByteArray(), JournalVerdict::Nothing},
        {"zeroed header", QByteArray(28, '\0') + handJournal(4096, pages, 1, pageOneWith(counter)).mid(28),
         JournalVerdict::Nothing},
        {"no journal header", QByteArray(5000, 'x'), JournalVerdict::Nothing},
        {"a header cut short", handJournal(4096, pages, 1, pageOneWith(counter)).left(20), JournalVerdict::Nothing},
    };
    for (const Case &c : cases) {
        write(path + QStringLiteral("-journal"), c.journal);
        EXPECT_EQ(judgeJournal(path, path + QStringLiteral("-journal")), c.verdict) << c.what;
    }
    // The counter wraps.
    QByteArray wrapped = file;
    putBe32(wrapped, 24, 0);
    putBe32(wrapped, 92, 0);
    write(path, wrapped);
    write(path + QStringLiteral("-journal"), handJournal(4096, pages, 1, pageOneWith(0xffffffffu)));
    EXPECT_EQ(judgeJournal(path, path + QStringLiteral("-journal")), JournalVerdict::Own);
}

// A journal beside a file the program marked, by the marks of its image of
// page 1: the file's previous mark is the mark of the state the write began
// from, and its mark the one the journal's first header confirms. Another
// file's journal, made from the same blank file and at the same change
// counter, carries other marks; a copy of the file that went on by a write
// of its own carries the same previous mark, but a mark that this journal
// does not confirm. A journal without page 1 is what other programs leave.
TEST(Companions, AJournalIsToldByTheMarksOnPageOne)
{
    QTemporaryDir dir;
    const QString path = makeDb(dir, QStringLiteral("a.mdb"));
    markNewFile(path);
    const quint32 previous = be32(bytes(path), 60);
    const quint32 nonce = 12345;
    const quint32 mark = markConfirmedBy(previous, nonce);
    ASSERT_NE(previous, 0u);
    QByteArray file = bytes(path);
    putBe32(file, 68, mark);
    write(path, file);
    const quint32 counter = be32(file, 24);
    const quint32 pages = be32(file, 28);
    const auto pageOneWith = [&file](quint32 c, quint32 prev, quint32 m) {
        QByteArray p = file.left(4096);
        putBe32(p, 24, c);
        putBe32(p, 92, c);
        putBe32(p, 60, prev);
        putBe32(p, 68, m);
        return p;
    };
    const quint32 other = newMark(mark);
    const quint32 another = newMark(other);
    const auto journal = [&](quint32 c, quint32 prev, quint32 m, quint32 n = 12345) {
        return handJournal(4096, pages, 1, pageOneWith(c, prev, m), true, n);
    };
    struct Case {
        const char *what;
        QByteArray journal;
        JournalVerdict verdict;
    } cases[] = {
        {"page 1 not yet written", handJournal(4096, pages, 1, file.left(4096)), JournalVerdict::Own},
        {"page 1 written by the write", journal(counter - 1, another, previous), JournalVerdict::Own},
        {"page 1 spilt before the commit", journal(counter, another, previous), JournalVerdict::Own},
        {"page 1 written, spilt twice", journal(counter - 2, another, previous), JournalVerdict::Own},
        {"a copy that went on by a write of its own", journal(counter - 1, another, previous, nonce + 1),
         JournalVerdict::Foreign},
        {"a write that left the marks", journal(counter - 1, previous, mark), JournalVerdict::Own},
        {"a write that left the marks, page 1 spilt", journal(counter, previous, mark).replace(4000, 1, "x"),
         JournalVerdict::Own},
        {"another file, same counter", journal(counter, another, other), JournalVerdict::Foreign},
        {"another file, one less", journal(counter - 1, another, other), JournalVerdict::Foreign},
        {"marks left, two commits back", journal(counter - 2, previous, mark), JournalVerdict::Foreign},
        {"an unmarked file's", journal(counter - 1, 0, 0), JournalVerdict::Foreign},
        {"pages without page 1", handJournal(4096, pages, 2, file.mid(4096)), JournalVerdict::Own},
        {"pages without page 1, another size", handJournal(4096, pages + 3, 2, file.mid(4096)), JournalVerdict::Foreign},
        {"no record whole, the size it began with", handJournal(4096, pages, 2, file.mid(4096), false),
         JournalVerdict::Own},
    };
    for (const Case &c : cases) {
        write(path + QStringLiteral("-journal"), c.journal);
        EXPECT_EQ(judgeJournal(path, path + QStringLiteral("-journal")), c.verdict) << c.what;
    }

    // The file after a write of an earlier release, or after a write of a
    // copy that went on, beside the journal of a write from the image's
    // state. The release before this one confirmed its whole mark by the
    // journal; the release before that renewed the mark at random. Neither
    // mark fits the previous one as a mark of this build does, so a copy
    // that went on by a write of one of them cannot be told from that
    // release's own write cut short: the journal is rolled back, as that
    // release and SQLite do. A copy that went on by a write of this build
    // is told by its mark.
    const struct {
        const char *what;
        quint32 fileMark;
        bool ofThisBuild;
        int gap; // commits between the image and the file
        JournalVerdict verdict;
    } releases[] = {
        {"the release before, its own write", earlierMarkConfirmedBy(nonce), false, 1, JournalVerdict::Own},
        {"the random release, its own write", newMark(mark), false, 1, JournalVerdict::Own},
        {"the random release, another random mark", newMark(mark) ^ 0x5a5a5u, false, 1, JournalVerdict::Own},
        {"a copy that went on by a write of the release before", earlierMarkConfirmedBy(nonce + 1), false, 1,
         JournalVerdict::Own},
        {"a copy that went on by writes of the random release", newMark(mark), false, 3, JournalVerdict::Foreign},
        {"a copy that went on by a write of this build", markConfirmedBy(previous, nonce + 7), true, 1,
         JournalVerdict::Foreign},
        {"a copy that went on by writes of this build", markConfirmedBy(previous, nonce + 7), true, 3,
         JournalVerdict::Foreign},
        {"this build's own write", markConfirmedBy(previous, nonce), true, 1, JournalVerdict::Own},
    };
    for (const auto &c : releases) {
        if (!c.ofThisBuild && isMarkOfThisBuild(previous, c.fileMark))
            continue; // a mark of an earlier release that fits by chance, once in 65,536
        QByteArray renewed = file;
        putBe32(renewed, 68, c.fileMark);
        write(path, renewed);
        write(path + QStringLiteral("-journal"), journal(counter - quint32(c.gap), another, previous));
        EXPECT_EQ(judgeJournal(path, path + QStringLiteral("-journal")), c.verdict) << c.what;
    }
    write(path, file);

    // This build's marks fit the mark before them; random ones seldom do.
    int fitting = 0;
    for (quint32 n = 0; n < 20000; ++n) {
        EXPECT_TRUE(isMarkOfThisBuild(n * 7919u, markConfirmedBy(n * 7919u, n)));
        EXPECT_LT(markConfirmedBy(n * 7919u, n), 0x80000000u);
        fitting += isMarkOfThisBuild(previous, newMark(0)) ? 1 : 0;
    }
    EXPECT_LE(fitting, 5);
    EXPECT_FALSE(isMarkOfThisBuild(0, 0));

    // A file of an earlier build, which has no marks, after the first write
    // of this build: its previous mark is 0, as the mark of every unmarked
    // image, so only the journal's confirmation tells its own journal from
    // another earlier-build file's, at whatever counter.
    file = pageOneWith(counter, 0, markConfirmedBy(0, nonce)) + file.mid(4096);
    write(path, file);
    const struct {
        const char *what;
        int gap;
        quint32 nonce;
        JournalVerdict verdict;
    } earlier[] = {
        {"its own first write", 1, nonce, JournalVerdict::Own},
        {"its own first write, page 1 spilt", 0, nonce, JournalVerdict::Own},
        {"another file's, one less", 1, nonce + 1, JournalVerdict::Foreign},
        {"another file's, three less", 3, nonce + 1, JournalVerdict::Foreign},
        {"another file's, two more", -2, nonce + 1, JournalVerdict::Foreign},
        {"another file's, same counter", 0, nonce + 1, JournalVerdict::Foreign},
    };
    for (const auto &c : earlier) {
        write(path + QStringLiteral("-journal"), journal(counter - quint32(c.gap), 0, 0, c.nonce));
        EXPECT_EQ(judgeJournal(path, path + QStringLiteral("-journal")), c.verdict) << c.what;
    }
}

// What holds nothing goes without a word and without touching the file; a
// log beside a file in rollback-journal mode is kept aside.
TEST(Companions, LeftoversGoQuietlyAndAForeignLogIsKept)
{
    QTemporaryDir dir;
    const QString path = makeDb(dir, QStringLiteral("a.mdb"));
    const QByteArray file = bytes(path);
    const QString name = QFileInfo(path).fileName();
    const QString super = path + QStringLiteral("-mj12AB349CD");
    struct Case {
        const char *what;
        QString companion;
        QByteArray content;
    } cases[] = {
        {"an empty journal", QStringLiteral("-journal"), QByteArray()},
        {"a zeroed journal", QStringLiteral("-journal"), QByteArray(4096, '\0')},
        {"an empty log", QStringLiteral("-wal"), QByteArray()},
        {"a log's index alone", QStringLiteral("-shm"), QByteArray(32768, '\0')},
        {"a super-journal naming no journal left", QStringLiteral("-mj12AB349CD"),
         QFile::encodeName(dir.filePath(QStringLiteral("gone.mdb-journal"))) + '\0'},
        {"a super-journal named the older way", QStringLiteral("-mj0A1B2C3D"),
         QFile::encodeName(dir.filePath(QStringLiteral("gone.mdb-journal"))) + '\0'},
    };
    for (const Case &c : cases) {
        write(path + c.companion, c.content);
        EXPECT_EQ(settleCompanions(path), QString()) << c.what;
        EXPECT_EQ(QDir(dir.path()).entryList({name + QStringLiteral("*")}, QDir::Files), QStringList{name}) << c.what;
        EXPECT_EQ(bytes(path), file) << c.what;
    }
    // A super-journal whose journal is still there stays, with it.
    write(path + QStringLiteral("-journal"), QByteArray());
    write(super, QFile::encodeName(dir.filePath(QStringLiteral("other.mdb-journal"))) + '\0');
    write(dir.filePath(QStringLiteral("other.mdb-journal")), QByteArray("x"));
    EXPECT_EQ(deadSuperJournals(path), QStringList());
    QFile::remove(dir.filePath(QStringLiteral("other.mdb-journal")));
    EXPECT_EQ(deadSuperJournals(path), QStringList{super});
    QFile::remove(super);
    QFile::remove(path + QStringLiteral("-journal"));

    // A log with a commit, from another file, beside a file that keeps a
    // rollback journal.
    const QString other = dir.filePath(QStringLiteral("other.mdb"));
    run(other, {QStringLiteral("PRAGMA journal_mode=WAL"), QStringLiteral("CREATE TABLE x (v)")});
    sqlite3 *h = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(other).constData(), &h), SQLITE_OK);
    sqlite3_exec(h, "PRAGMA wal_autocheckpoint=0; INSERT INTO x VALUES (randomblob(5000));", nullptr, nullptr, nullptr);
    const QByteArray log = bytes(other + QStringLiteral("-wal"));
    sqlite3_close(h);
    ASSERT_FALSE(log.isEmpty());
    write(path + QStringLiteral("-wal"), log);
    EXPECT_TRUE(readLog(path + QStringLiteral("-wal")).holdsCommit);
    const QString notice = settleCompanions(path);
    EXPECT_TRUE(notice.contains(QStringLiteral("-wal.未采用"))) << qPrintable(notice);
    EXPECT_EQ(bytes(path), file);
    EXPECT_EQ(bytes(path + QStringLiteral("-wal.未采用")), log);

    // A log of another page size beside a file in write-ahead-log mode: the
    // file leaves the mode at its open, its data as it was.
    const QString walFile = makeDb(dir, QStringLiteral("w.mdb"), 1024);
    run(walFile, {QStringLiteral("PRAGMA journal_mode=WAL")});
    const QString rows = dump(walFile);
    write(walFile + QStringLiteral("-wal"), log);
    const QString told = settleCompanions(walFile);
    EXPECT_TRUE(told.endsWith(QStringLiteral("中的数据未作改动。"))) << qPrintable(told);
    EXPECT_TRUE(QFile::exists(walFile + QStringLiteral("-wal.未采用")));
    EXPECT_EQ(dump(walFile), rows);
}

// A write of the program changes page 1 of each file it writes first, and
// of no file it only reads.
TEST(Companions, EveryWriteJournalsPageOneFirst)
{
    QTemporaryDir dir;
    setMarkedFolder(dir.path());
    const QString path = makeDb(dir, QStringLiteral("a.mdb"));
    const QString read = makeDb(dir, QStringLiteral("b.mdb"));
    const QString written = makeDb(dir, QStringLiteral("c.mdb"));
    const QByteArray readBytes = bytes(read);
    Connection c(path);
    c.attach(read, QStringLiteral("r"));
    c.attach(written, QStringLiteral("w"));
    c.exec(QStringLiteral("PRAGMA cache_size=2"));
    {
        Transaction t(c, {QStringLiteral("main"), QStringLiteral("w")});
        c.exec(QStringLiteral("DELETE FROM w.t WHERE id > 280"));
        c.exec(QStringLiteral("UPDATE main.t SET body = (SELECT body FROM r.t WHERE r.t.id = main.t.id) || 'y'"));
        for (const QString &f : {path, written}) {
            const QByteArray j = bytes(f + QStringLiteral("-journal"));
            ASSERT_GT(j.size(), 512) << qPrintable(f);
            EXPECT_EQ(be32(j, int(be32(j, 20))), 1u) << qPrintable(f);
        }
        EXPECT_FALSE(QFile::exists(read + QStringLiteral("-journal")));
        t.commit();
    }
    EXPECT_EQ(bytes(read), readBytes);
}

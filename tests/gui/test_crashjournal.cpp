// A job of the program killed once its pages reached one of its own database
// files, then a start: the journal the kill left is the file's own, and the
// start rolls it back in place, whatever else is wrong with the file and
// however full the disk. A journal that is not the file's (beside a backup
// copied back by hand) is kept aside, the file as it was.
#include "app/datafiles.h"
#include "app/projectlist.h"
#include "exchange/awardexport.h"
#include "exchange/historydb.h"
#include "platform/db/companions.h"
#include "platform/db/database.h"
#include "platform/paths/programfolder.h"
#include "platform/ui/messagebox.h"
#include "project_form/loader.h"
#include "project_form/savers.h"
#include "support/checkwatch.h"
#include "support/historyfixtures.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QtEndian>
#include <QtTest>

#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>

#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

using namespace qolva;
using namespace qolva::test;
namespace msg = qolva::ui::testing;

namespace {

constexpr qint64 kMiB = 1024 * 1024;
// Rows beside the projects that make an index span several pages.
constexpr int kFillers = 120;

QString damagedText(const QString &path)
{
    return QStringLiteral("文件“%1”已损坏，无法使用。").arg(QDir::toNativeSeparators(path));
}

ino_t inodeOf(const QString &path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

qint64 freeBytes(const QString &folder)
{
    struct statvfs s {};
    return ::statvfs(QFile::encodeName(folder).constData(), &s) == 0 ? qint64(s.f_bavail) * qint64(s.f_frsize) : -1;
}

// Runs f on a query of a connection to the file through SQLite alone, past
// the program's checks.
void withFileAlone(const QString &dbPath, const std::function<void(QSqlQuery &)> &f)
{
    const QString name = QStringLiteral("file-alone");
    {
        QSqlDatabase d = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        d.setDatabaseName(dbPath);
        QSqlQuery q(d);
        if (d.open())
            f(q);
        q.finish();
        d.close();
    }
    QSqlDatabase::removeDatabase(name);
}

// Takes the entry of the second row out of step with the row in the index
// JCSJB_regno: the index, hidden from SQLite as a table of another name,
// misses the row's change. Only the integrity check sees it.
void mislayIndexEntry(const QString &dbPath)
{
    int failures = 0;
    const auto run = [&failures](QSqlQuery &q, const QString &sql, const QVariantList &binds = {}) {
        q.prepare(sql);
        for (const QVariant &v : binds)
            q.addBindValue(v);
        if (!q.exec())
            ++failures;
    };
    QString indexSql;
    withFileAlone(dbPath, [&](QSqlQuery &q) {
        run(q, QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'JCSJB_regno'"));
        indexSql = q.next() ? q.value(0).toString() : QString();
        run(q, QStringLiteral("PRAGMA writable_schema = ON"));
        run(q, QStringLiteral("UPDATE sqlite_master SET type = 'table', name = 'regno_hidden', tbl_name = 'regno_hidden', "
                              "sql = 'CREATE TABLE regno_hidden (x)' WHERE name = 'JCSJB_regno'"));
    });
    withFileAlone(dbPath, [&](QSqlQuery &q) {
        run(q, QStringLiteral("UPDATE JCSJB SET XH_CGDJH = XH_CGDJH || '改' WHERE rowid = 2"));
        run(q, QStringLiteral("PRAGMA writable_schema = ON"));
        run(q, QStringLiteral("UPDATE sqlite_master SET type = 'index', name = 'JCSJB_regno', tbl_name = 'JCSJB', sql = ? "
                              "WHERE name = 'regno_hidden'"),
            {indexSql});
    });
    if (failures || indexSql.isEmpty())
        throw std::runtime_error("cannot take the index entry out of step");
}

// The image of page 1 that a journal of the program holds as its first
// record.
QByteArray pageOneImage(const QByteArray &journal)
{
    const auto be32At = [&journal](qint64 at) {
        return journal.size() >= at + 4 ? qFromBigEndian<quint32>(journal.constData() + at) : 0u;
    };
    return journal.mid(qint64(be32At(20)) + 4, qint64(be32At(24)));
}

// The change counter of that image.
quint32 imageCounterOf(const QByteArray &journal)
{
    const QByteArray image = pageOneImage(journal);
    return image.size() >= 28 ? qFromBigEndian<quint32>(image.constData() + 24) : 0u;
}

// The journal of a write of the file cut short once its pages reached the
// file; the file itself is left as it was.
QByteArray journalOfAWrite(const QString &dbPath)
{
    db::Connection c(dbPath);
    c.exec(QStringLiteral("PRAGMA cache_size=2"));
    db::Transaction t(c, {QStringLiteral("main")});
    for (int i = 0; i < 40; ++i)
        c.exec(QStringLiteral("INSERT INTO XMJJ (MC_XMZ, MC_DW, JS_SM) VALUES ('写入', '中断', ?)"), {QByteArray(3000, 'j')});
    c.exec(QStringLiteral("DELETE FROM JCSJB"));
    return fileBytes(dbPath + QStringLiteral("-journal"));
}

// Runs the sqlite3 shell on the file, as an administrator or another
// program would write it: with a page cache of two pages, a transaction of
// the statements, killed once they ran and before any commit. True when it
// died inside the transaction.
bool killShellInsideTransaction(const QString &dbPath, const QString &statements)
{
    QProcess p;
    p.setProgram(QStringLiteral("sqlite3"));
    p.setArguments({dbPath});
    p.start();
    if (!p.waitForStarted(kEventWaitMs))
        return false;
    p.write(QStringLiteral("PRAGMA cache_size=2;\nBEGIN;\n%1\nSELECT 'inside';\n").arg(statements).toUtf8());
    QByteArray out;
    while (!out.contains("inside") && p.state() == QProcess::Running && p.waitForReadyRead(kEventWaitMs))
        out += p.readAllStandardOutput();
    const bool inside = out.contains("inside");
    p.kill();
    p.waitForFinished(kEventWaitMs);
    return inside;
}

// A column of a table in the order of its rows, read through SQLite alone.
QStringList columnAlone(const QString &dbPath, const QString &table, const QString &column)
{
    QStringList out;
    withFileAlone(dbPath, [&](QSqlQuery &q) {
        q.exec(QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid").arg(column, table));
        while (q.next())
            out << q.value(0).toString();
    });
    return out;
}

// Whether a journal holds a record of page 1, header after header as SQLite
// reads them.
bool holdsPageOne(const QByteArray &journal)
{
    const auto be32At = [&journal](qint64 at) {
        return journal.size() >= at + 4 ? qFromBigEndian<quint32>(journal.constData() + at) : 0u;
    };
    const qint64 sector = be32At(20);
    const qint64 record = qint64(be32At(24)) + 8;
    if (sector == 0 || record == 8)
        return false;
    for (qint64 offset = 0; offset + sector <= journal.size() && be32At(offset) == 0xd9d505f9u;) {
        qint64 records = be32At(offset + 8);
        offset += sector;
        if (records == 0xffffffff)
            records = (journal.size() - offset) / record;
        for (qint64 r = 0; r < records && offset + record <= journal.size(); ++r, offset += record)
            if (be32At(offset) == 1)
                return true;
        offset = (offset + sector - 1) / sector * sector;
    }
    return false;
}

// Commits of the file by another writer, which leaves the marks alone, up
// to the change counter.
void commitAloneUpTo(const QString &dbPath, quint32 counter)
{
    while (counterOf(dbPath) < counter) {
        const quint32 before = counterOf(dbPath);
        withFileAlone(dbPath, [](QSqlQuery &q) {
            q.exec(QStringLiteral("UPDATE JCSJB SET BZHU2 = CASE BZHU2 WHEN '甲' THEN '乙' ELSE '甲' END"));
        });
        if (counterOf(dbPath) == before)
            throw std::runtime_error("a commit left the change counter as it was");
    }
}

// Main records with long registration numbers sorted after every other
// one, so that the index JCSJB_regno spans several pages.
void addFillerRows(const QString &dbPath, const QString &year)
{
    db::Connection c(dbPath);
    c.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                          "INSERT INTO JCSJB (MC_XMZ, MC_DW, CG_LX, DJ_RQ, XH_CGDJH) "
                          "SELECT '填充' || i, '填充单位', '应用技术', ?, printf('Z%04d', i) || hex(zeroblob(100)) FROM n"),
           {kFillers, year});
}

// A small file system (tmpfs) mounted over a folder, with the folder's files
// copied onto it; unmounted when it goes.
class SmallDisk {
public:
    explicit SmallDisk(const QString &folder) : m_folder(folder) {}
    ~SmallDisk()
    {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    // Empty when mounted; else why it could not be.
    QString mount(qint64 bytes)
    {
        QList<QPair<QString, QByteArray>> files;
        for (const QString &name : QDir(m_folder).entryList(QDir::Files | QDir::Hidden))
            files.append({name, fileBytes(m_folder + QLatin1Char('/') + name)});
        const QByteArray options = "size=" + QByteArray::number(bytes);
        if (::mount("tmpfs", QFile::encodeName(m_folder).constData(), "tmpfs", 0, options.constData()) != 0)
            return QString::fromLocal8Bit(std::strerror(errno));
        m_mounted = true;
        for (const auto &[name, content] : std::as_const(files))
            writeFile(m_folder + QLatin1Char('/') + name, content);
        return {};
    }

    // Fills the file system until less than `room` bytes are free.
    void fillLeaving(qint64 room)
    {
        QFile filler(m_folder + QStringLiteral("/filler.bin"));
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Append))
            return;
        for (qint64 free = freeBytes(m_folder); free >= room; free = freeBytes(m_folder)) {
            const qint64 chunk = free - room > 2 * kMiB ? kMiB : 4096;
            if (filler.write(QByteArray(chunk, 'f')) != chunk || !filler.flush())
                return;
        }
    }

private:
    QString m_folder;
    bool m_mounted = false;
};

} // namespace

class TestCrashJournal : public QObject {
    Q_OBJECT

    std::unique_ptr<SmallDisk> m_disk;
    std::unique_ptr<WindowFolder> m_folder;

    // Starts the program; once its first list showed, waits until the
    // list's check of the current-year file told what it found. The
    // number of projects listed, -1 when the main window never showed.
    int startAndList()
    {
        db::forgetCheckedFiles();
        msg::clearMessages();
        CheckWatch watch;
        int listed = -1;
        const int code = startAndExit([&] {
            listed = mainProjectList()->count();
            if (listed > 0)
                QVERIFY(QTest::qWaitFor([&] { return watch.settled(); }, kEventWaitMs));
            QCoreApplication::processEvents();
        });
        return code == 0 ? listed : -1;
    }

    // The texts of the messages shown, one a line.
    static QString messageTexts()
    {
        QStringList texts;
        for (const auto &m : msg::messages())
            texts << m.text;
        return texts.join(QLatin1Char('\n'));
    }

    // After a start: the journal kept aside beside the file under a name
    // that says so, its bytes as they were, the file as it was, and one
    // message naming the file and what the journal became.
    static void checkKeptAside(const QString &file, const QByteArray &fileBefore, const QByteArray &journal)
    {
        const QString kept = QFileInfo(file).fileName() + QStringLiteral("-journal.未采用");
        QCOMPARE(besideFile(file), QStringList{kept});
        QCOMPARE(fileBytes(file), fileBefore);
        QCOMPARE(fileBytes(QFileInfo(file).absolutePath() + QLatin1Char('/') + kept), journal);
        QCOMPARE(msg::messages().size(), 1);
        const QString text = messageTexts();
        QVERIFY2(text.contains(QDir::toNativeSeparators(file) + QStringLiteral("”"))
                     && text.contains(QDir::toNativeSeparators(file + QStringLiteral("-journal.未采用"))),
                 qPrintable(text));
    }

private Q_SLOTS:
    void init() { m_folder = std::make_unique<WindowFolder>(); }
    void cleanup()
    {
        m_disk.reset();
        m_folder.reset();
    }

    // The journal of the program's own save, import or archive killed once
    // its pages reached the current-year or the history database (the
    // archive: at its commit across both files), beside a file that is
    // sound, that has a fault only the integrity check sees, that lies on a
    // disk with less room than the file, or that had a damaged index page
    // before the job. The start rolls every journal back in place: both
    // files as they were before the job, nothing beside them, and no
    // message but the damaged file's own.
    void crashJournalIsRolledBackInPlace_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("job");
        QTest::addColumn<QString>("fault");
        const char *const runs[][2] = {
            {"QOLVA1.mdb", "save"}, {"QOLVA1.mdb", "import"}, {"QOLVA1.mdb", "archive"}, {"lssj.mdb", "archive"}};
        for (const auto &run : runs)
            for (const char *fault : {"sound", "index entry", "full disk", "damaged page"})
                QTest::addRow("%s, %s, %s", run[0], run[1], fault)
                    << QString::fromLatin1(run[0]) << QString::fromLatin1(run[1]) << QString::fromLatin1(fault);
        // The journal of a crash of an earlier build, in a program folder it
        // made and used, killed once page 1 of the file had its marks: the
        // build before the marks on page 1, the release that renewed them at
        // random (in every file it wrote, the award programs' too), and the
        // release before this one.
        QTest::addRow("QOLVA1.mdb, save, without marks") << QStringLiteral("QOLVA1.mdb") << QStringLiteral("save")
                                                         << QStringLiteral("without marks");
        QTest::addRow("lssj.mdb, archive, without marks") << QStringLiteral("lssj.mdb") << QStringLiteral("archive")
                                                          << QStringLiteral("without marks");
        const char *const earlierRuns[][2] = {{"QOLVA1.mdb", "save"},
                                              {"QOLVA1.mdb", "archive"},
                                              {"lssj.mdb", "archive"},
                                              {"plomvexdb.mdb", "award"}};
        for (const char *earlier : {"random marks", "whole marks"})
            for (const auto &run : earlierRuns)
                QTest::addRow("%s, %s, %s", run[0], run[1], earlier)
                    << QString::fromLatin1(run[0]) << QString::fromLatin1(run[1]) << QString::fromLatin1(earlier);
    }
    void crashJournalIsRolledBackInPlace()
    {
        QFETCH(QString, file);
        QFETCH(QString, job);
        QFETCH(QString, fault);
        const QString current = currentYearDbPath();
        const QString history = historyDbPath();
        const bool inCurrent = file == QLatin1String("QOLVA1.mdb");
        const bool award = job == QLatin1String("award");
        if (award)
            m_folder->addSiblings();
        const QString target = award ? siblingProjectDbPath() : inCurrent ? current : history;
        if (fault == QLatin1String("full disk")) {
            m_disk = std::make_unique<SmallDisk>(QFileInfo(current).absolutePath());
            const QString why = m_disk->mount(64 * kMiB);
            if (!why.isEmpty())
                QSKIP(qPrintable(QStringLiteral("a small file system cannot be mounted over the data folder "
                                                "(this needs root): ") + why));
        }

        const QMap<QString, db::testing::EarlierWrites> builds = {
            {QStringLiteral("without marks"), db::testing::EarlierWrites::WithoutMarks},
            {QStringLiteral("random marks"), db::testing::EarlierWrites::RandomMarks},
            {QStringLiteral("whole marks"), db::testing::EarlierWrites::WholeMarks}};
        const bool earlier = builds.contains(fault);
        const auto writeAsThisBuild = [] {
            db::testing::setEarlierWrites(db::testing::EarlierWrites::None);
            qunsetenv("QOLVA_CRASHJOB_WRITES");
        };
        const auto atEnd = qScopeGuard(writeAsThisBuild);
        if (earlier) {
            if (fault == QLatin1String("without marks"))
                for (const QString &f : {current, history, blankExchangeDbPath(), blankCurrentDbPath()})
                    db::clearMarks(f);
            db::testing::setEarlierWrites(builds.value(fault));
            qputenv("QOLVA_CRASHJOB_WRITES", fault.toLatin1());
        }
        for (int i = 1; i <= 4; ++i)
            addFullProject(current, QStringLiteral("P%1").arg(i), QStringLiteral("U"), QStringLiteral("当年"));
        for (int i = 1; i <= 3; ++i)
            addFullProject(history, QStringLiteral("H%1").arg(i), QStringLiteral("U"), QStringLiteral("2019"));
        db::Connection(current).exec(QStringLiteral("UPDATE JCSJB SET XH_CGDJH = 'R' || rowid"));
        db::Connection(history).exec(QStringLiteral("UPDATE JCSJB SET XH_CGDJH = 'H' || rowid"));
        if (award) {
            for (const char *folder : {"/NonceData/xm_doc", "/PEXU/NonceData/xm_doc"})
                QVERIFY(QDir().mkpath(m_folder->root() + QLatin1String(folder)));
            db::Connection(current).exec(QStringLiteral("UPDATE JCSJB SET XH_CGDJH = MC_XMZ || '2020', BZHU2 = ''"));
            db::Connection(current).exec(QStringLiteral("DELETE FROM XMJJ"));
            // The award program's rows from an earlier export.
            exchange::exportToAwardDatabases({{QStringLiteral("P2"), QStringLiteral("U")}}, [](const QString &) {});
            QVERIFY2(countRows(target, QStringLiteral("SELECT 1 FROM KJCG_DATA_XMJB")) == 1, qPrintable(messageTexts()));
        }
        // A summary larger than SQLite's page cache: the save's and the
        // import's pages reach the file before their commit. The archive
        // writes at its commit, the current-year file's pages first.
        const QByteArray large(3 * kMiB, 'x');
        QString source;
        if (job == QLatin1String("save")) {
            db::Connection(current).exec(QStringLiteral("UPDATE XMJJ SET JS_SM = ? WHERE MC_XMZ = 'P1'"), {large});
        } else if (job == QLatin1String("import")) {
            source = m_folder->root() + QStringLiteral("/交换数据.mdb");
            writeFile(source, fileBytes(blankExchangeDbPath()));
            addFullProject(source, QStringLiteral("新项目"), QStringLiteral("外单位"), QStringLiteral("当年"));
            db::Connection(source).exec(QStringLiteral("UPDATE XMJJ SET JS_SM = ?"), {large});
        }
        if (fault == QLatin1String("index entry")) {
            mislayIndexEntry(target);
            QCOMPARE(db::Connection(target).scalar(QStringLiteral("PRAGMA quick_check")).toString(), QStringLiteral("ok"));
            QVERIFY(integrityAlone(target) != QLatin1String("ok"));
        } else if (fault == QLatin1String("damaged page")) {
            addFillerRows(target, inCurrent ? QStringLiteral("当年") : QStringLiteral("2019"));
            damageRootPage(target, QStringLiteral("JCSJB_regno"), true);
            QVERIFY(integrityAlone(target) != QLatin1String("ok"));
        }
        const int projects = 4 + (inCurrent && fault == QLatin1String("damaged page") ? kFillers : 0);
        const QString currentBefore = dumpAlone(current);
        const QString historyBefore = dumpAlone(history);
        const QStringList awardBefore = award ? columnAlone(target, QStringLiteral("KJCG_DATA_XMJB"), QStringLiteral("MC_XMZ"))
                                              : QStringList();
        const QByteArray bytesBefore = fileBytes(target);
        const ino_t inode = inodeOf(target);

        // An earlier release's write is killed once page 1 reached the file,
        // with the marks it gave, if any.
        const bool marked = fault.endsWith(QLatin1String(" marks")) && fault != QLatin1String("without marks");
        const QString point = (marked ? QStringLiteral("pageone:") : QStringLiteral("dbwrite:")) + file;
        QVERIFY(killJobAt(job, qPrintable(point), 1, source, fault == QLatin1String("damaged page")));
        QVERIFY(hotJournal(target));
        QVERIFY(fileBytes(target) != bytesBefore);
        if (fault == QLatin1String("without marks"))
            QCOMPARE(fileBytes(target).mid(60, 12), QByteArray(12, '\0'));
        if (marked && (fault == QLatin1String("random marks") || !award)) {
            // Page 1 in the file carries the renewed marks: the image's mark
            // became the previous one.
            const QByteArray image = pageOneImage(fileBytes(target + QStringLiteral("-journal")));
            QCOMPARE(fileBytes(target).mid(60, 4), image.mid(68, 4));
            QVERIFY(fileBytes(target).mid(68, 4) != image.mid(68, 4));
        }
        writeAsThisBuild();
        if (m_disk) {
            const qint64 size = QFileInfo(target).size();
            m_disk->fillLeaving(size / 2);
            QVERIFY(freeBytes(QFileInfo(target).absolutePath()) < size);
        }

        const int listed = startAndList();
        const bool damaged = fault == QLatin1String("damaged page");
        QCOMPARE(messageTexts(), damaged && inCurrent ? damagedText(target) : QString());
        QCOMPARE(listed, projects);
        if (award) {
            // The award programs' databases are settled at their first use.
            db::Connection(target).exec(QStringLiteral("SELECT 1"));
            QCOMPARE(messageTexts(), QString());
            QCOMPARE(columnAlone(target, QStringLiteral("KJCG_DATA_XMJB"), QStringLiteral("MC_XMZ")), awardBefore);
            QCOMPARE(besideFile(target).join(QLatin1Char('|')), QString());
        }
        QCOMPARE(dumpAlone(current), currentBefore);
        QCOMPARE(dumpAlone(history), historyBefore);
        QCOMPARE(inodeOf(target), inode);
        QCOMPARE(besideFile(current).join(QLatin1Char('|')), QString());
        QCOMPARE(besideFile(history).join(QLatin1Char('|')), QString());
        if (damaged && !inCurrent) {
            // The start does not use the history database; its first use
            // is refused with that message alone.
            try {
                db::Connection c(history);
                QFAIL("the damaged file was opened");
            } catch (const db::DbError &e) {
                QCOMPARE(e.message(), damagedText(history));
            }
        }
    }

    // A journal of another file of the program beside a file, with the
    // file's change counter equal to the one of the journal's image of
    // page 1, or one more: another database of the folder, the blank file
    // that the initialisation copied over the current-year file, another
    // folder's current-year file copied by hand over one whose import was
    // killed. The start keeps the journal aside: the file byte for byte,
    // one message naming the file and the journal.
    void anotherFilesJournalIsKeptAside_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<quint32>("more");
        const char *const pairs[][2] = {{"lssj.mdb", "QOLVA1.mdb"}, {"QOLVA1.mdb", "lssj.mdb"}, {"temp.mdb", "bak.mdb"},
                                        {"temp.mdb", "lssj.mdb"}, {"bak.mdb", "QOLVA1.mdb"}, {"another folder", "QOLVA1.mdb"}};
        for (const auto &pair : pairs)
            for (const quint32 more : {0u, 1u})
                QTest::addRow("%s beside %s, counter %s", pair[0], pair[1], more ? "one more" : "equal")
                    << QString::fromLatin1(pair[0]) << QString::fromLatin1(pair[1]) << more;
    }
    void anotherFilesJournalIsKeptAside()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(quint32, more);
        const QString current = currentYearDbPath();
        const QString history = historyDbPath();
        const auto pathOf = [&](const QString &name) {
            return name == QLatin1String("QOLVA1.mdb") ? current
                   : name == QLatin1String("lssj.mdb") ? history
                   : name == QLatin1String("bak.mdb")  ? blankCurrentDbPath()
                                                       : blankExchangeDbPath();
        };
        const QString target = pathOf(to);
        for (int i = 1; i <= 3; ++i)
            addFullProject(current, QStringLiteral("P%1").arg(i), QStringLiteral("U"), QStringLiteral("当年"));
        addFullProject(history, QStringLiteral("H"), QStringLiteral("U"), QStringLiteral("2019"));
        int listed = 3;
        QByteArray journal;
        if (from == QLatin1String("another folder")) {
            // Folder A: an import killed once its pages reached the file.
            // Folder B's file is written as a file of the program.
            const QString other = QFileInfo(current).absolutePath() + QStringLiteral("/B-QOLVA1.mdb");
            writeFile(other, fileBytes(paths::blankDir() + QStringLiteral("/qolvadata/QOLVA1.mdb")));
            db::markNewFile(other);
            addFullProject(other, QStringLiteral("别处的项目"), QStringLiteral("别处"), QStringLiteral("当年"));
            commitUpTo(current, counterOf(other) + 2);
            const QString source = m_folder->root() + QStringLiteral("/交换数据.mdb");
            writeFile(source, fileBytes(blankExchangeDbPath()));
            addFullProject(source, QStringLiteral("新项目"), QStringLiteral("外单位"), QStringLiteral("当年"));
            db::Connection(source).exec(QStringLiteral("UPDATE XMJJ SET JS_SM = ?"), {QByteArray(3 * kMiB, 'x')});
            QVERIFY(killJobAt(QStringLiteral("import"), "dbwrite:QOLVA1.mdb", 1, source));
            journal = fileBytes(current + QStringLiteral("-journal"));
            QVERIFY(hotJournal(current));
            // Folder B's file, at the counter of the journal's image or one
            // more, copied over A's with a file manager.
            commitUpTo(other, imageCounterOf(journal) + more);
            writeFile(current, fileBytes(other));
            QFile::remove(other);
            listed = 1;
        } else {
            const QString source = pathOf(from);
            if (to == QLatin1String("QOLVA1.mdb") && from == QLatin1String("bak.mdb"))
                exchange::initialiseCurrentYear(blankCurrentDbPath(), current), listed = 0;
            // The counters brought to meet: the file's the image's, or one more.
            commitUpTo(target, counterOf(source) + more);
            commitUpTo(source, counterOf(target) - more);
            QCOMPARE(counterOf(target), counterOf(source) + more);
            journal = journalOfAWrite(source);
            QCOMPARE(imageCounterOf(journal), counterOf(target) - more);
            writeFile(target + QStringLiteral("-journal"), journal);
        }
        const QByteArray before = fileBytes(target);

        QCOMPARE(startAndList(), listed);
        checkKeptAside(target, before, journal);
    }

    // Another program's write of a file, killed inside its transaction
    // after SQLite spilt its pages into the file: the sqlite3 shell on the
    // current-year file (marked, or of an earlier build), and a program
    // standing in for the award program on its own database after an award
    // export. Its journal holds no image of page 1, which proves nothing of
    // whose it is: rolled back as SQLite does, no message, nothing kept
    // aside.
    void otherWritersJournalIsRolledBack_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("QOLVA1.mdb") << QStringLiteral("QOLVA1.mdb");
        QTest::newRow("QOLVA1.mdb of an earlier build") << QStringLiteral("earlier build");
        QTest::newRow("the award program's database") << QStringLiteral("plomvexdb.mdb");
    }
    void otherWritersJournalIsRolledBack()
    {
        QFETCH(QString, file);
        const bool award = file == QLatin1String("plomvexdb.mdb");
        m_folder->addSiblings();
        const QString target = award ? siblingProjectDbPath() : currentYearDbPath();
        if (file == QLatin1String("earlier build"))
            db::clearMarks(target);
        const QString table = award ? QStringLiteral("KJCG_DATA_XMJB") : QStringLiteral("JCSJB");
        // Values of a column without an index, rewritten at their length:
        // no page of the file's layout changes, page 1 neither.
        const QString column = award ? QStringLiteral("RYS") : QStringLiteral("BZHU2");
        const QString fill = QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2500) "
            "INSERT INTO %1 (MC_XMZ, %2, %3) SELECT '行' || i, '单位', printf('%0100d', i) FROM n");
        if (award) {
            // An award export wrote the database before.
            addFullProject(currentYearDbPath(), QStringLiteral("P1"), QStringLiteral("U"), QStringLiteral("当年"));
            db::Connection(currentYearDbPath()).exec(QStringLiteral("UPDATE JCSJB SET XH_CGDJH = '2020ABC001', BZHU2 = '进步奖'"));
            db::Connection(currentYearDbPath()).exec(QStringLiteral("DELETE FROM XMJJ"));
            QDir().mkpath(QFileInfo(target).absolutePath() + QStringLiteral("/xm_doc"));
            exchange::exportToAwardDatabases({{QStringLiteral("P1"), QStringLiteral("U")}}, [](const QString &) {});
            QVERIFY2(countRows(target, QStringLiteral("SELECT 1 FROM KJCG_DATA_XMJB")) == 1, qPrintable(messageTexts()));
            withFileAlone(target, [&](QSqlQuery &q) { QVERIFY(q.exec(fill.arg(table, QStringLiteral("SB_DW"), column))); });
        } else {
            withFileAlone(target, [&](QSqlQuery &q) { QVERIFY(q.exec(fill.arg(table, QStringLiteral("MC_DW"), column))); });
        }
        // The current-year file carries its marks, unless an earlier build
        // made it; the award program's database carries none.
        QCOMPARE(fileBytes(target).mid(68, 4) != QByteArray(4, '\0'), file == QLatin1String("QOLVA1.mdb"));
        const QString before = award ? QString() : dumpAlone(target);
        const QStringList rowsBefore = columnAlone(target, table, column);
        const QByteArray bytesBefore = fileBytes(target);

        QVERIFY(killShellInsideTransaction(
            target, QStringLiteral("UPDATE %1 SET %2 = printf('%0100d', rowid + 7);").arg(table, column)));
        QVERIFY(hotJournal(target));
        QVERIFY(!holdsPageOne(fileBytes(target + QStringLiteral("-journal"))));
        QVERIFY(fileBytes(target) != bytesBefore);

        startAndList();
        if (award)
            db::Connection(target).exec(QStringLiteral("SELECT 1"));
        QCOMPARE(messageTexts(), QString());
        QCOMPARE(besideFile(target).join(QLatin1Char('|')), QString());
        QCOMPARE(columnAlone(target, table, column), rowsBefore);
        if (!award)
            QCOMPARE(dumpAlone(target), before);
    }

    // A journal of the current-year file's save, killed once its pages
    // reached the file, with the file replaced by a copy that went on by a
    // write of its own: two folders made by an earlier build, folder A's
    // file saved once by this build and copied over B's, at a change
    // counter one more than the image's, three more, or two less; and a
    // copy of the file kept before the killed save, which then had a save of
    // its own (one more). Both descend from the state the journal's image
    // names. The start keeps the journal aside: the file byte for byte, one
    // message.
    void copyThatWentOnKeepsItsBytes_data()
    {
        QTest::addColumn<bool>("earlier");
        QTest::addColumn<int>("gap");
        QTest::newRow("earlier build, one more") << true << 1;
        QTest::newRow("earlier build, three more") << true << 3;
        QTest::newRow("earlier build, two less") << true << -2;
        QTest::newRow("a copy with a save of its own") << false << 1;
    }
    void copyThatWentOnKeepsItsBytes()
    {
        QFETCH(bool, earlier);
        QFETCH(int, gap);
        const QString current = currentYearDbPath();
        // Folder A's file, kept in the data folder as a file of the
        // program.
        const QString other = QFileInfo(current).absolutePath() + QStringLiteral("/A-QOLVA1.mdb");
        const QByteArray large(3 * kMiB, 'x');
        const auto saveOnce = [](const QString &path) {
            db::Connection(path).exec(QStringLiteral("UPDATE JCSJB SET LXR_DW = '另一处的联系人'"));
        };
        if (earlier) {
            // Folder A and folder B, each made and used by the earlier build.
            writeFile(other, fileBytes(paths::blankDir() + QStringLiteral("/qolvadata/QOLVA1.mdb")));
            db::clearMarks(other);
            db::clearMarks(current);
            db::testing::setEarlierWrites(db::testing::EarlierWrites::WithoutMarks);
            addFullProject(other, QStringLiteral("别处的项目"), QStringLiteral("别处"), QStringLiteral("当年"));
            for (int i = 1; i <= 3; ++i)
                addFullProject(current, QStringLiteral("P%1").arg(i), QStringLiteral("U"), QStringLiteral("当年"));
            db::Connection(current).exec(QStringLiteral("UPDATE XMJJ SET JS_SM = ? WHERE MC_XMZ = 'P1'"), {large});
            db::testing::setEarlierWrites(db::testing::EarlierWrites::None);
            commitAloneUpTo(current, counterOf(other) + 10);
        } else {
            for (int i = 1; i <= 3; ++i)
                addFullProject(current, QStringLiteral("P%1").arg(i), QStringLiteral("U"), QStringLiteral("当年"));
            db::Connection(current).exec(QStringLiteral("UPDATE XMJJ SET JS_SM = ? WHERE MC_XMZ = 'P1'"), {large});
            writeFile(other, fileBytes(current));
            saveOnce(other);
        }
        QVERIFY(killJobAt(QStringLiteral("save"), "dbwrite:QOLVA1.mdb", 1));
        QVERIFY(hotJournal(current));
        const QByteArray journal = fileBytes(current + QStringLiteral("-journal"));
        if (earlier) {
            // A's earlier-build commits, then one save by this build.
            commitAloneUpTo(other, quint32(qint64(imageCounterOf(journal)) + gap - 1));
            saveOnce(other);
            QCOMPARE(qint64(counterOf(other)), qint64(imageCounterOf(journal)) + gap);
            QCOMPARE(fileBytes(other).mid(60, 4), QByteArray(4, '\0'));
        } else {
            QCOMPARE(counterOf(other), imageCounterOf(journal) + 1);
        }
        writeFile(current, fileBytes(other));
        const QByteArray before = fileBytes(current);

        QCOMPARE(startAndList(), earlier ? 1 : 3);
        checkKeptAside(current, before, journal);
    }

    // A byte copy of the current-year file kept as a backup, later saves,
    // then a save killed once its pages reached the file; the backup copied
    // back by hand over the file, the killed save's journal left beside it.
    // The journal is not the backup's: the start keeps it aside, the backup
    // stays as it is, and one message names the file and the journal.
    void backupCopiedBackBesideTheNewerFilesJournal()
    {
        const QString current = currentYearDbPath();
        for (int i = 1; i <= 300; ++i)
            addFullProject(current, QStringLiteral("项目%1").arg(i), QStringLiteral("一所"), QStringLiteral("当年"));
        const QByteArray backup = fileBytes(current);
        for (int i = 2; i <= 4; ++i) {
            const project_form::ProjectKey key{QStringLiteral("项目%1").arg(i), QStringLiteral("一所")};
            std::optional<project_form::ProjectRecord> r = project_form::loadProject(current, key);
            QVERIFY(r);
            r->main.set(QStringLiteral("LXR_DW"), QStringLiteral("后来的联系人"));
            QCOMPARE(project_form::saveFromEdit(key, QString(), *r).outcome, project_form::SaveOutcome::Saved);
        }
        QVERIFY(killJobAt(QStringLiteral("save"), "dbwrite:QOLVA1.mdb", 1));
        QVERIFY(hotJournal(current));
        writeFile(current, backup);
        const QByteArray journal = fileBytes(current + QStringLiteral("-journal"));

        QCOMPARE(startAndList(), 300);
        checkKeptAside(current, backup, journal);
    }
};

QTEST_MAIN(TestCrashJournal)
#include "test_crashjournal.moc"

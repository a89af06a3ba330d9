#include "platform/db/companions.h"

#include "platform/db/database.h"
#include "platform/paths/programfolder.h"
#include "platform/paths/systemtext.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <vector>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace qolva::db {

namespace {

QString native(const QString &p) { return QDir::toNativeSeparators(p); }

bool exists(const QString &path) { return QFileInfo::exists(path); }

quint32 be32(const uchar *p) { return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | p[3]; }
quint32 le32(const uchar *p) { return quint32(p[3]) << 24 | quint32(p[2]) << 16 | quint32(p[1]) << 8 | p[0]; }
void putBe32(uchar *p, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uchar(v >> (24 - 8 * i));
}

// Reads n bytes at an offset; false when fewer are there.
bool readAt(int fd, qint64 offset, uchar *out, size_t n)
{
    size_t done = 0;
    while (done < n) {
        const ssize_t r = ::pread(fd, out + done, n - done, off_t(offset + qint64(done)));
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return false;
        done += size_t(r);
    }
    return true;
}

// A file opened for reading, closed at the end of its scope.
class ReadFile {
public:
    explicit ReadFile(const QString &path) : m_fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC))
    {
        struct stat st {};
        if (m_fd >= 0 && ::fstat(m_fd, &st) == 0)
            m_size = st.st_size;
    }
    ~ReadFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    ReadFile(const ReadFile &) = delete;
    ReadFile &operator=(const ReadFile &) = delete;
    bool isOpen() const { return m_fd >= 0; }
    qint64 size() const { return m_size; }
    bool read(qint64 offset, uchar *out, size_t n) const { return m_fd >= 0 && readAt(m_fd, offset, out, n); }

private:
    int m_fd = -1;
    qint64 m_size = 0;
};

// Where page 1 keeps the marks: the user version and the application id of
// the file's header, which SQLite keeps for its applications.
constexpr int kPreviousMarkAt = 60;
constexpr int kMarkAt = 68;

// What the first hundred bytes of a database file say.
struct FileHeader {
    bool read = false;
    quint32 pageSize = 0;
    quint32 changeCounter = 0;
    // The size in pages it records, valid when written by the same write
    // as the change counter.
    quint32 pages = 0;
    bool pagesValid = false;
    bool walMode = false; // bytes 18 and 19
    // The marks of the state the file is in and of the state before it
    // (bytes 68 and 60; see markNewFile).
    quint32 mark = 0;
    quint32 previousMark = 0;
};

FileHeader fileHeader(const QString &path)
{
    FileHeader h;
    uchar b[100];
    const ReadFile f(path);
    if (!f.read(0, b, sizeof b))
        return h;
    h.read = true;
    const quint32 ps = quint32(b[16]) << 8 | b[17];
    h.pageSize = ps == 1 ? 65536 : ps;
    h.changeCounter = be32(b + 24);
    h.pages = be32(b + 28);
    h.pagesValid = std::memcmp(b + 24, b + 92, 4) == 0 && h.pages != 0;
    h.walMode = b[18] == 2 && b[19] == 2;
    h.previousMark = be32(b + kPreviousMarkAt);
    h.mark = be32(b + kMarkAt);
    return h;
}

const uchar kJournalMagic[8] = {0xd9, 0xd5, 0x05, 0xf9, 0x20, 0xa1, 0x63, 0xd7};

bool powerOfTwoIn(quint32 v, quint32 low, quint32 high) { return v >= low && v <= high && (v & (v - 1)) == 0; }

// The super-journal a journal names at its end, as SQLite reads it; empty
// when it names none.
QString superJournalNamed(const ReadFile &j)
{
    const qint64 size = j.size();
    uchar tail[16];
    if (size < 16 || !j.read(size - 16, tail, sizeof tail) || std::memcmp(tail + 8, kJournalMagic, 8) != 0)
        return {};
    const quint32 len = be32(tail);
    if (len == 0 || len > 4096 || qint64(len) > size - 16)
        return {};
    QByteArray name(int(len), '\0');
    if (!j.read(size - 16 - len, reinterpret_cast<uchar *>(name.data()), len))
        return {};
    quint32 sum = be32(tail + 4);
    for (const char c : std::as_const(name))
        sum -= quint32(qint32(static_cast<signed char>(c)));
    if (sum != 0)
        return {};
    return QFile::decodeName(name.left(int(qstrnlen(name.constData(), uint(name.size())))));
}

// Keeps a companion that is not taken in beside the file under a name that
// says what it is; returns that name.
QString keepAside(const QString &companion)
{
    const QString base = companion + QStringLiteral(".未采用");
    QString name = base;
    for (int n = 2; exists(name); ++n)
        name = base + QString::number(n);
    passPoint("settle");
    if (std::rename(QFile::encodeName(companion).constData(), QFile::encodeName(name).constData()) != 0)
        throw DbError(QStringLiteral("无法改名日志文件“%1”，请检查该文件夹是否可以写入。").arg(native(companion)));
    return name;
}

// The device number the lock table gives the file system of path: that of
// its mount, which differs from stat()'s on btrfs.
std::optional<dev_t> mountDevice(const QString &path)
{
    struct statx sx {};
    if (::statx(AT_FDCWD, QFile::encodeName(path).constData(), 0, STATX_MNT_ID, &sx) != 0
        || !(sx.stx_mask & STATX_MNT_ID))
        return std::nullopt;
    QFile info(QStringLiteral("/proc/self/mountinfo"));
    if (!info.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray id = QByteArray::number(qulonglong(sx.stx_mnt_id)) + ' ';
    for (const QByteArray &line : info.readAll().split('\n')) {
        if (!line.startsWith(id))
            continue;
        const QList<QByteArray> fields = line.split(' ');
        unsigned major = 0, minor = 0;
        if (fields.size() > 2 && std::sscanf(fields.at(2).constData(), "%u:%u", &major, &minor) == 2)
            return makedev(major, minor);
    }
    return std::nullopt;
}

std::optional<LockTarget> lockTargetOf(const QString &path, bool anyLock)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    LockTarget t;
    t.inode = st.st_ino;
    t.devices << st.st_dev;
    if (const auto dev = mountDevice(path); dev && *dev != st.st_dev)
        t.devices << *dev;
    t.anyLock = anyLock;
    return t;
}

// Takes in what lies beside the file, as SQLite does when it first reads
// it (a hot journal rolled back, a write-ahead log read), and leaves the file
// in rollback-journal mode. SQLite's result code in *code on failure.
bool takeIn(const QString &path, int *code)
{
    sqlite3 *h = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &h, SQLITE_OPEN_READWRITE, nullptr);
    if (rc == SQLITE_OK) {
        waitForLocks(h);
        for (const char *sql : {"SELECT count(*) FROM sqlite_master", "PRAGMA journal_mode=DELETE"}) {
            sqlite3_stmt *st = nullptr;
            rc = sqlite3_prepare_v2(h, sql, -1, &st, nullptr);
            if (rc == SQLITE_OK) {
                rc = sqlite3_step(st);
                rc = rc == SQLITE_ROW || rc == SQLITE_DONE ? SQLITE_OK : rc;
            }
            sqlite3_finalize(st);
            if (rc != SQLITE_OK)
                break;
        }
    }
    if (rc != SQLITE_OK && h)
        rc = sqlite3_extended_errcode(h);
    sqlite3_close(h);
    *code = rc;
    return rc == SQLITE_OK;
}

void removeQuietly(const QString &path) { removeLeftover(path); }

} // namespace

bool headerSaysWriteAheadLog(const QString &path) { return fileHeader(path).walMode; }

quint32 newMark(quint32 unlike)
{
    for (;;) {
        // Kept below 2^31, so that SQLite's pragmas read it back as it is.
        const quint32 mark = QRandomGenerator::system()->bounded(1u, 0x80000000u);
        if (mark != unlike)
            return mark;
    }
}

namespace {

// A fixed mixing of a number.
quint32 mix(quint32 x, quint32 salt)
{
    x ^= salt;
    x ^= x >> 16;
    x *= 0x7feb352du;
    x ^= x >> 15;
    x *= 0x846ca68bu;
    x ^= x >> 16;
    return x;
}

// A mark of this build: its upper sixteen bits (below 2^31, as every mark)
// made from the mark before it, its lower fifteen from the journal's number,
// never all zero.
constexpr int kConfirmedBits = 15;
quint32 fitOf(quint32 previousMark) { return mix(previousMark, 0x51ed270bu) & 0xffffu; }

} // namespace

quint32 markConfirmedBy(quint32 previousMark, quint32 journalNonce)
{
    const quint32 confirmed = 1 + mix(journalNonce, 0x2545f491u) % ((1u << kConfirmedBits) - 1);
    return fitOf(previousMark) << kConfirmedBits | confirmed;
}

quint32 earlierMarkConfirmedBy(quint32 journalNonce) { return 1 + mix(journalNonce, 0x9e3779b9u) % 0x7fffffffu; }

bool isMarkOfThisBuild(quint32 previousMark, quint32 mark)
{
    return mark != 0 && mark >> kConfirmedBits == fitOf(previousMark);
}

namespace {
QString g_markedFolder;
} // namespace

void setMarkedFolder(const QString &folder) { g_markedFolder = folder; }

bool carriesMarks(const QString &path)
{
    if (g_markedFolder.isEmpty() || testing::earlierWrites() == testing::EarlierWrites::RandomMarks)
        return true;
    const QString marked = QFileInfo(paths::resolveUnder(QFileInfo(g_markedFolder).absolutePath(),
                                                         QFileInfo(g_markedFolder).fileName()))
                               .canonicalFilePath();
    const QString folder = QFileInfo(QFileInfo(path).absolutePath()).canonicalFilePath();
    return !marked.isEmpty() && folder == marked;
}

namespace {

// Changes the first hundred bytes of a database file that nobody has open
// and flushes them; edit says whether it changed them. A file that is no
// database is left for its first open to report.
void rewriteHeader(const QString &path, const std::function<bool(uchar *header)> &edit)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
    uchar b[100];
    bool ok = fd >= 0;
    if (ok && (!readAt(fd, 0, b, sizeof b) || std::memcmp(b, "SQLite format 3", 16) != 0 || !edit(b))) {
        ::fsync(fd);
        ::close(fd);
        return;
    }
    if (ok)
        ok = ::pwrite(fd, b, sizeof b, 0) == ssize_t(sizeof b) && ::fsync(fd) == 0;
    const int err = errno;
    if (fd >= 0)
        ::close(fd);
    if (!ok)
        throw DbError(QStringLiteral("无法写入文件“%1”：%2").arg(native(path), paths::systemErrorText(err)),
                      err == ENOSPC);
}

} // namespace

void markNewFile(const QString &path)
{
    rewriteHeader(path, [](uchar *b) {
        const quint32 previous = newMark(0);
        putBe32(b + kPreviousMarkAt, previous);
        putBe32(b + kMarkAt, newMark(previous));
        // A new change counter tells any cache of the header that it changed.
        const quint32 counter = be32(b + 24) + 1;
        putBe32(b + 24, counter);
        putBe32(b + 92, counter);
        return true;
    });
}

void clearMarks(const QString &path)
{
    rewriteHeader(path, [](uchar *b) {
        if (be32(b + kPreviousMarkAt) == 0 && be32(b + kMarkAt) == 0)
            return false;
        putBe32(b + kPreviousMarkAt, 0);
        putBe32(b + kMarkAt, 0);
        return true;
    });
}

bool lockTableHolds(const QByteArray &procLocks, long self, const QList<LockTarget> &targets)
{
    for (const QByteArray &line : procLocks.split('\n')) {
        QList<QByteArray> f = line.simplified().split(' ');
        // "1: POSIX ADVISORY WRITE 1234 00:28:5678 0 EOF"; a process waiting
        // for a lock ("1: -> POSIX …") holds none.
        if (f.size() < 6 || f.at(1) == "->")
            continue;
        const QByteArray &rw = f.at(3);
        bool pidOk = false;
        const long pid = f.at(4).toLong(&pidOk);
        if (pidOk && pid == self)
            continue;
        unsigned major = 0, minor = 0;
        unsigned long long ino = 0;
        if (std::sscanf(f.at(5).constData(), "%x:%x:%llu", &major, &minor, &ino) != 3)
            continue;
        const dev_t dev = makedev(major, minor);
        for (const LockTarget &t : targets)
            if (t.inode == ino && t.devices.contains(dev) && (t.anyLock || rw == "WRITE"))
                return true;
    }
    return false;
}

bool heldByAnotherProgram(const QString &path)
{
    // The kernel's table of file locks, read without opening either file:
    // closing a descriptor of a file drops this process's own locks on it.
    QList<LockTarget> targets;
    if (const auto t = lockTargetOf(path, false))
        targets << *t;
    if (const auto t = lockTargetOf(path + QStringLiteral("-shm"), true))
        targets << *t;
    if (targets.isEmpty())
        return false;
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly))
        return false;
    return lockTableHolds(locks.readAll(), long(::getpid()), targets);
}

bool openByAnotherProgram(const QString &path)
{
    const auto target = lockTargetOf(path, true);
    QFile locks(QStringLiteral("/proc/locks"));
    if (!target || !locks.open(QIODevice::ReadOnly))
        return false;
    return lockTableHolds(locks.readAll(), long(::getpid()), {*target});
}

bool isReadOnlyFile(const QString &path)
{
    const QByteArray p = QFile::encodeName(path);
    struct stat st {};
    if (::stat(p.constData(), &st) != 0)
        return false;
    // The permission bits count for every user alike, the administrator too.
    return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access(p.constData(), W_OK) != 0;
}

QString heldText(const QString &path)
{
    return QStringLiteral("文件“%1”正被其他程序使用，请关闭该程序后再试。").arg(native(path));
}

namespace {

// The journal judged against the file's header, read once by the caller.
JournalVerdict judgeJournal(const QString &file, const FileHeader &fh, const QString &journal)
{
    const ReadFile j(journal);
    uchar h[28];
    // What SQLite passes by: an empty journal, or one whose first byte is
    // zero (a write that had not yet made its journal whole, or a journal
    // kept by another program between its writes); what it reads as done at
    // once: no journal header, or the journal of a write across files whose
    // super-journal is gone (it was committed).
    if (!j.isOpen() || j.size() == 0 || !j.read(0, h, 1) || h[0] == 0)
        return JournalVerdict::Nothing;
    if (j.size() < qint64(sizeof h) || !j.read(0, h, sizeof h) || std::memcmp(h, kJournalMagic, 8) != 0)
        return JournalVerdict::Nothing;
    const QString super = superJournalNamed(j);
    if (!super.isEmpty() && !exists(super))
        return JournalVerdict::Nothing;
    const quint32 sectorSize = be32(h + 20);
    quint32 pageSize = be32(h + 24);
    if (!fh.read)
        return JournalVerdict::Own; // SQLite's open says what is wrong
    if (pageSize == 0)
        pageSize = fh.pageSize; // written so by very old versions
    if (!powerOfTwoIn(pageSize, 512, 65536) || !powerOfTwoIn(sectorSize, 32, 65536))
        return JournalVerdict::Nothing;
    // Rolled back, a journal of another page size would rewrite the file
    // in pages of its size; one of a file that was empty would empty it.
    const quint32 originalPages = be32(h + 16);
    if (pageSize != fh.pageSize || originalPages == 0)
        return JournalVerdict::Foreign;

    // The image of page 1 that a rollback would write, read as SQLite reads
    // the journal: header after header, each followed by its records, up to
    // the first record that is cut short or fails its checksum.
    const quint32 superPage = 0x40000000u / pageSize + 1;
    std::vector<uchar> page(pageSize + 8);
    bool pageOne = false;
    qint64 offset = 0;
    while (!pageOne) {
        if (offset > 0)
            offset = ((offset - 1) / sectorSize + 1) * sectorSize;
        uchar seg[16];
        if (offset + sectorSize > j.size() || !j.read(offset, seg, sizeof seg) || std::memcmp(seg, kJournalMagic, 8) != 0)
            break;
        quint64 records = be32(seg + 8);
        const quint32 checksumStart = be32(seg + 12);
        offset += sectorSize;
        if (records == 0xffffffffu)
            records = quint64(j.size() - offset) / (pageSize + 8);
        bool done = false;
        for (quint64 r = 0; r < records; ++r, offset += pageSize + 8) {
            if (!j.read(offset, page.data(), page.size())) {
                done = true;
                break;
            }
            const quint32 pgno = be32(page.data());
            if (pgno == 0 || pgno == superPage) {
                done = true;
                break;
            }
            if (pgno > originalPages)
                continue;
            quint32 sum = checksumStart;
            for (int i = int(pageSize) - 200; i > 0; i -= 200)
                sum += page[size_t(4 + i)];
            if (sum != be32(page.data() + 4 + pageSize)) {
                done = true;
                break;
            }
            if (pgno == 1) {
                pageOne = true;
                break;
            }
        }
        if (done || offset >= j.size())
            break;
    }
    if (pageOne) {
        const uchar *image = page.data() + 4;
        // The write had not yet written page 1: the file's page 1 is the
        // image, byte for byte, marks and all.
        std::vector<uchar> filePage(pageSize);
        if (ReadFile(file).read(0, filePage.data(), pageSize) && std::memcmp(filePage.data(), image, pageSize) == 0)
            return JournalVerdict::Own;
        // Page 1 was written. A write of the program renewed the marks
        // first: the file's previous mark is the image's mark, and its mark
        // is the one this journal's first header confirms (as this build
        // or the release before made it), which a journal of another file,
        // or of a copy of this file that went on by a write of its own, does
        // not.
        const quint32 imageCounter = be32(image + 24);
        const quint32 imageMark = be32(image + kMarkAt);
        const quint32 imagePrevious = be32(image + kPreviousMarkAt);
        const quint32 nonce = be32(h + 12);
        const bool renewedFromImage = fh.previousMark == imageMark && fh.mark != 0;
        if (renewedFromImage
            && (fh.mark == markConfirmedBy(fh.previousMark, nonce) || fh.mark == earlierMarkConfirmedBy(nonce)))
            return JournalVerdict::Own;
        // A write that left the marks as they were (another program's, an
        // earlier build's, SQLite's own change of the journal mode): the
        // image's change counter, once page 1 was spilt, or one more, once
        // the commit wrote it. Files the program marked never share marks
        // with another; between files that carry none this is all there is.
        if (fh.previousMark == imagePrevious && fh.mark == imageMark
            && (fh.changeCounter == imageCounter || fh.changeCounter == imageCounter + 1))
            return JournalVerdict::Own;
        // Renewed from the image's mark to a mark that no journal of this
        // build confirms, by the one commit that a write leaves in the
        // change counter once page 1 is written: an earlier release renewed
        // marks at random. Its write and a copy that went on by one write of
        // its own look alike, and the journal is rolled back, as that
        // release and SQLite do. A copy that went on by a write of this
        // build carries a mark of this build, which this journal does not
        // confirm.
        if (renewedFromImage && !isMarkOfThisBuild(fh.previousMark, fh.mark) && fh.changeCounter == imageCounter + 1)
            return JournalVerdict::Own;
        return JournalVerdict::Foreign;
    }
    // No image of page 1: what another program leaves that wrote other pages
    // of the file first, and rolled back as SQLite does. Page 1 was not
    // changed: the file's page 1 is still the one the write began with, and
    // records the size the journal began with.
    if (fh.pagesValid && fh.pages != originalPages)
        return JournalVerdict::Foreign;
    return JournalVerdict::Own;
}

} // namespace

JournalVerdict judgeJournal(const QString &file, const QString &journal)
{
    return judgeJournal(file, fileHeader(file), journal);
}

LogFacts readLog(const QString &log)
{
    LogFacts facts;
    const ReadFile w(log);
    uchar h[32];
    if (!w.read(0, h, sizeof h))
        return facts;
    const quint32 magic = be32(h);
    if ((magic & 0xfffffffeu) != 0x377f0682u)
        return facts;
    const bool bigEndian = magic & 1;
    const auto word = [bigEndian](const uchar *p) { return bigEndian ? be32(p) : le32(p); };
    const auto checksum = [&word](const uchar *data, size_t n, quint32 &s0, quint32 &s1) {
        for (size_t i = 0; i + 8 <= n; i += 8) {
            s0 += word(data + i) + s1;
            s1 += word(data + i + 4) + s0;
        }
    };
    quint32 s0 = 0, s1 = 0;
    checksum(h, 24, s0, s1);
    if (s0 != be32(h + 24) || s1 != be32(h + 28))
        return facts;
    facts.pageSize = be32(h + 8);
    if (be32(h + 4) != 3007000u || !powerOfTwoIn(facts.pageSize, 512, 65536)) {
        // A log SQLite cannot read: kept, never removed as empty.
        facts.holdsCommit = true;
        facts.pageSize = 0;
        return facts;
    }
    std::vector<uchar> frame(24 + facts.pageSize);
    for (qint64 offset = 32; w.read(offset, frame.data(), frame.size()); offset += qint64(frame.size())) {
        if (be32(frame.data()) == 0 || std::memcmp(frame.data() + 8, h + 16, 8) != 0)
            break;
        checksum(frame.data(), 8, s0, s1);
        checksum(frame.data() + 24, facts.pageSize, s0, s1);
        if (s0 != be32(frame.data() + 16) || s1 != be32(frame.data() + 20))
            break;
        if (be32(frame.data() + 4) != 0) {
            facts.holdsCommit = true;
            break;
        }
    }
    return facts;
}

QList<SuperJournal> superJournalsBeside(const QString &path)
{
    // Looked for at every open: one pass over the folder's names, matched
    // by hand, with nothing read unless a name fits.
    const QFileInfo fi(path);
    const QByteArray folder = QFile::encodeName(fi.absolutePath());
    const QByteArray prefix = QFile::encodeName(fi.fileName()) + "-mj";
    // SQLite names them "<file>-mj" and six hex digits, "9", two hex
    // digits; earlier versions "<file>-mj" and eight hex digits.
    const auto isSuperJournal = [&prefix](const char *name) {
        const size_t n = std::strlen(name);
        if (n < size_t(prefix.size()) || std::memcmp(name, prefix.constData(), size_t(prefix.size())) != 0)
            return false;
        const char *tail = name + prefix.size();
        const size_t digits = n - size_t(prefix.size());
        if (digits != 8 && digits != 9)
            return false;
        for (size_t k = 0; k < digits; ++k)
            if (digits == 9 && k == 6 ? tail[k] != '9' : !std::isxdigit(uchar(tail[k])) || std::islower(uchar(tail[k])))
                return false;
        return true;
    };
    QList<SuperJournal> out;
    DIR *d = ::opendir(folder.constData());
    if (!d)
        return out;
    while (const dirent *e = ::readdir(d)) {
        if (!isSuperJournal(e->d_name))
            continue;
        SuperJournal super{QFile::decodeName(folder + '/' + e->d_name), {}};
        QFile f(super.path);
        if (!f.open(QIODevice::ReadOnly) || f.size() > (1 << 20))
            continue;
        for (const QByteArray &child : f.readAll().split('\0'))
            if (!child.isEmpty())
                super.journals << QFile::decodeName(child);
        out << super;
    }
    ::closedir(d);
    return out;
}

QStringList deadSuperJournals(const QString &path)
{
    QStringList dead;
    for (const SuperJournal &super : superJournalsBeside(path)) {
        if (std::none_of(super.journals.cbegin(), super.journals.cend(), [](const QString &j) { return exists(j); }))
            dead << super.path;
    }
    return dead;
}

QString settleCompanions(const QString &path, bool readHeader)
{
    const QString journal = path + QStringLiteral("-journal");
    const QString wal = path + QStringLiteral("-wal");
    const QString shm = path + QStringLiteral("-shm");
    const bool hasJournal = exists(journal);
    const bool hasWal = exists(wal);
    const QStringList supers = deadSuperJournals(path);
    const bool beside = hasJournal || hasWal || exists(shm) || !supers.isEmpty();
    // Nothing beside the file: nothing to decide. A file in write-ahead-log
    // mode that nobody holds leaves the mode at its open, unless the caller
    // asks for it now. The header is read only then: closing a descriptor of
    // the file would drop the locks this process holds on it.
    if (!beside && !readHeader)
        return {};
    // One read of the header for every decision below: closing a
    // descriptor of the file drops the locks this process holds on it.
    const FileHeader header = fileHeader(path);
    const bool walMode = header.walMode;
    if (!beside && !walMode)
        return {};
    const JournalVerdict journalVerdict = hasJournal ? judgeJournal(path, header, journal) : JournalVerdict::Nothing;
    if (isReadOnlyFile(path)) {
        // Never changed: read as it stands, unless a write of it was cut
        // short, which only a writable file can recover from.
        if (journalVerdict == JournalVerdict::Own)
            throw DbError(QStringLiteral("文件“%1”上次写入时中断，须先恢复才能使用；恢复需要写入该文件，请将其改为可写后再试。")
                              .arg(native(path)));
        return {};
    }
    if (heldByAnotherProgram(path))
        throw DbError::fileHeld(path);

    QStringList kept;
    const auto setAside = [&kept](const QString &c) {
        kept << QStringLiteral("“%1”改名为“%2”").arg(native(c), native(keepAside(c)));
    };
    bool ownCompanion = false;
    if (hasJournal) {
        switch (journalVerdict) {
        case JournalVerdict::Nothing:
            removeQuietly(journal);
            break;
        case JournalVerdict::Foreign:
            setAside(journal);
            break;
        case JournalVerdict::Own:
            ownCompanion = true;
            break;
        }
    }
    if (hasWal) {
        const LogFacts log = readLog(wal);
        if (!log.holdsCommit) {
            removeQuietly(wal);
            removeQuietly(shm);
        } else if (!walMode || log.pageSize != header.pageSize) {
            // A log beside a file in rollback-journal mode never belongs to
            // it: the file left that mode, folding its own log in, before
            // the other was made.
            setAside(wal);
            removeQuietly(shm); // the log's index goes with it
        } else {
            ownCompanion = true;
        }
    } else {
        removeQuietly(shm);
    }
    for (const QString &s : supers)
        removeQuietly(s);

    // What is the file's own is taken in, in place, and the file left in
    // rollback-journal mode.
    if (ownCompanion || (walMode && kept.isEmpty())) {
        int code = SQLITE_OK;
        if (!takeIn(path, &code)) {
            if ((code & 0xff) == SQLITE_BUSY || (code & 0xff) == SQLITE_LOCKED)
                throw DbError::fileHeld(path);
            // A journal rolled back into a damaged file leaves nothing
            // beside it: the file's check names the damage. A journal still
            // there could not be rolled back.
            if (exists(journal) && judgeJournal(path, journal) == JournalVerdict::Own)
                throw DbError(QStringLiteral("文件“%1”上次写入时中断，恢复失败：%2。").arg(native(path), failureReason(code)),
                              (code & 0xff) == SQLITE_FULL);
        }
        if (!exists(wal))
            removeQuietly(shm);
    }
    if (kept.isEmpty())
        return {};
    const QString told = QStringLiteral("文件“%1”旁的日志文件与该文件不符，未予采用，已将%2保留；")
                             .arg(native(path), kept.join(QStringLiteral("、")));
    // A file in write-ahead-log mode leaves the mode at its open; its data
    // stays as it was.
    return told + (walMode ? QStringLiteral("文件“%1”中的数据未作改动。") : QStringLiteral("文件“%1”未作改动。")).arg(native(path));
}

} // namespace qolva::db

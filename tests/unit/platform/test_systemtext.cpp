// Failure reasons in the user's words: no message takes the system's or Qt's
// English text. The real failures here fail for root too (the tests may run
// as root): a path through a regular file, a missing file, a folder opened as
// a file, /dev/full.
#include "platform/paths/systemtext.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTemporaryDir>

#include <cerrno>

using namespace qolva::paths;

namespace {

QString S(const char *s) { return QString::fromUtf8(s); }

bool hasLatinLetters(const QString &text) { return text.contains(QRegularExpression(QStringLiteral("[A-Za-z]"))); }

// A regular file in dir: any path under it fails with ENOTDIR, for root too.
QString regularFile(const QTemporaryDir &dir)
{
    const QString path = dir.filePath(QStringLiteral("plain"));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write("x");
    return path;
}

} // namespace

TEST(SystemText, ErrnoValuesReadInChinese)
{
    const struct {
        int value;
        const char *expected;
    } cases[] = {
        {ENOSPC, "磁盘空间已满"},
        {EDQUOT, "超出磁盘配额"},
        {EACCES, "没有访问该文件的权限"},
        {EPERM, "没有访问该文件的权限"},
        {EROFS, "文件所在的文件系统是只读的"},
        {ENOENT, "找不到该文件或文件夹"},
        {EBUSY, "文件正被其他程序使用"},
        {ETXTBSY, "文件正被其他程序使用"},
        {EIO, "读写文件时出错"},
        {ENOMEM, "内存不足"},
        {9999, "系统错误（错误码 9999）"},
        {0, "系统错误（错误码 0）"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(systemErrorText(c.value), S(c.expected)) << c.value;

    // Every value the system knows reads without English, and each reason
    // that has its own text is not the catch-all one.
    for (int e = 1; e < 256; ++e) {
        const QString text = systemErrorText(e);
        EXPECT_FALSE(text.isEmpty()) << e;
        EXPECT_FALSE(hasLatinLetters(text)) << e << ": " << text.toStdString();
    }
    for (int e : {EISDIR, ENOTDIR, EEXIST, ENAMETOOLONG, EMFILE, ENFILE, EXDEV, ENOTEMPTY, ELOOP, EFBIG, EINVAL})
        EXPECT_FALSE(systemErrorText(e).startsWith(S("系统错误"))) << e;

    for (QProcess::ProcessError e : {QProcess::FailedToStart, QProcess::Crashed, QProcess::Timedout,
                                     QProcess::WriteError, QProcess::ReadError, QProcess::UnknownError}) {
        EXPECT_FALSE(processErrorText(e).isEmpty()) << e;
        EXPECT_FALSE(hasLatinLetters(processErrorText(e))) << e;
    }
}

// Real failures of files, folders and programs: the reason is the system's
// own, in Chinese.
TEST(SystemText, RealFailuresTellTheSystemsReason)
{
    QTemporaryDir dir;
    const QString plain = regularFile(dir);
    const QString underFile = plain + QStringLiteral("/x.docx");
    const QString notADir = systemErrorText(ENOTDIR);

    QFile open(underFile);
    EXPECT_FALSE(open.open(QIODevice::WriteOnly));
    EXPECT_EQ(fileErrorText(open), notADir);

    QSaveFile save(underFile);
    EXPECT_FALSE(save.open(QIODevice::WriteOnly));
    EXPECT_EQ(fileErrorText(save), notADir);

    QFile missing(dir.filePath(QStringLiteral("missing.docx")));
    EXPECT_FALSE(missing.open(QIODevice::ReadOnly));
    EXPECT_EQ(fileErrorText(missing), systemErrorText(ENOENT));

    QFile remove(underFile);
    EXPECT_FALSE(remove.remove());
    EXPECT_EQ(fileErrorText(remove), notADir);

    // Qt words this one itself.
    QFile folder(dir.path());
    EXPECT_FALSE(folder.open(QIODevice::ReadOnly));
    EXPECT_EQ(fileErrorText(folder), systemErrorText(EISDIR));

    QTemporaryDir scratch(plain + QStringLiteral("/scratch-XXXXXX"));
    EXPECT_FALSE(scratch.isValid());
    EXPECT_EQ(tempDirErrorText(scratch), notADir);

    QProcess absent;
    absent.start(dir.filePath(QStringLiteral("no-such-program")), {});
    EXPECT_FALSE(absent.waitForStarted());
    EXPECT_EQ(processErrorText(absent), S("找不到该程序"));

    // No execute bit: refused to root as well.
    QProcess notRunnable;
    notRunnable.start(plain, {});
    EXPECT_FALSE(notRunnable.waitForStarted());
    EXPECT_EQ(processErrorText(notRunnable), S("没有运行该程序的权限"));

    qint64 pid = 0;
    QProcess detached;
    detached.setProgram(dir.filePath(QStringLiteral("no-such-program")));
    EXPECT_FALSE(detached.startDetached(&pid));
    EXPECT_EQ(processErrorText(detached), S("找不到该程序"));
}

TEST(SystemText, FullDiskIsToldAsSuch)
{
    if (!QFileInfo::exists(QStringLiteral("/dev/full")))
        GTEST_SKIP() << "no /dev/full";
    QFile full(QStringLiteral("/dev/full"));
    ASSERT_TRUE(full.open(QIODevice::WriteOnly));
    full.write(QByteArray(100, 'x'));
    EXPECT_FALSE(full.flush());
    EXPECT_EQ(fileErrorText(full), S("磁盘空间已满"));
}

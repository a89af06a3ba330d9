#include "platform/paths/systemtext.h"

#include <QFileDevice>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryDir>

#include <cerrno>

namespace qolva::paths {

namespace {

QString S(const char *s) { return QString::fromUtf8(s); }

// The errno value whose system text is exactly this text, or 0. Qt words a
// file's failure as qt_error_string(errno) of the failed call, so an exact
// match names the cause for certain; any other text (Qt's own wording, a
// prefix) matches nothing and the caller falls back to Qt's error kind.
int errnoOfText(const QString &text)
{
    static const QHash<QString, int> byText = [] {
        QHash<QString, int> out;
        for (int e = 1; e < 256; ++e)
            out.insert(qt_error_string(e), e);
        return out;
    }();
    return byText.value(text, 0);
}

} // namespace

QString systemErrorText(int errnoValue)
{
    switch (errnoValue) {
    case ENOSPC:
        return S("磁盘空间已满");
    case EDQUOT:
        return S("超出磁盘配额");
    case EACCES:
    case EPERM:
        return S("没有访问该文件的权限");
    case EROFS:
        return S("文件所在的文件系统是只读的");
    case ENOENT:
        return S("找不到该文件或文件夹");
    case EISDIR:
        return S("该路径是一个文件夹，不是文件");
    case ENOTDIR:
        return S("路径中有一部分不是文件夹");
    case EEXIST:
        return S("文件已存在");
    case ENOTEMPTY:
        return S("文件夹不是空的");
    case EBUSY:
    case ETXTBSY:
        return S("文件正被其他程序使用");
    case EIO:
        return S("读写文件时出错");
    case ENAMETOOLONG:
        return S("文件名或路径过长");
    case EMFILE:
    case ENFILE:
        return S("打开的文件过多");
    case ENOMEM:
        return S("内存不足");
    case EXDEV:
        return S("不能在不同的磁盘之间直接移动文件");
    case ELOOP:
        return S("路径中的链接层数过多");
    case EFBIG:
    case EOVERFLOW:
        return S("文件过大");
    case EINVAL:
        return S("文件名或操作无效");
    case ENOEXEC:
        return S("该文件不是可以运行的程序");
    case EAGAIN:
        return S("资源暂时不可用，请稍后再试");
    case EINTR:
        return S("操作被中断");
    case ETIMEDOUT:
        return S("操作超时");
    case ENOTSUP:
    case ENOSYS:
        return S("文件所在的文件系统不支持该操作");
    case ENOLCK:
        return S("无法锁定文件");
    case ESTALE:
        return S("文件所在的网络位置已不可用");
    case ENXIO:
    case ENODEV:
        return S("找不到该设备");
    case EMLINK:
        return S("文件的链接过多");
    case EBADF:
        return S("文件未打开");
    default:
        return S("系统错误（错误码 %1）").arg(errnoValue);
    }
}

QString fileErrorText(const QFileDevice &f)
{
    if (const int e = errnoOfText(f.errorString()))
        return systemErrorText(e);
    switch (f.error()) {
    case QFileDevice::NoError:
    case QFileDevice::UnspecifiedError:
        return S("发生未知错误");
    case QFileDevice::ReadError:
        return S("读取文件时出错");
    case QFileDevice::WriteError:
        return S("写入文件时出错");
    case QFileDevice::FatalError:
        return S("发生严重错误");
    case QFileDevice::ResourceError:
        // Qt gives this kind to a write that found the disk full, and to an
        // open when too many files are open.
        return S("磁盘空间已满或打开的文件过多");
    case QFileDevice::OpenError:
        // Qt's own wording when the name is a folder.
        if (QFileInfo(f.fileName()).isDir())
            return systemErrorText(EISDIR);
        return S("无法打开文件");
    case QFileDevice::AbortError:
        return S("操作已中止");
    case QFileDevice::TimeOutError:
        return S("操作超时");
    case QFileDevice::RemoveError:
        return S("无法删除文件");
    case QFileDevice::RenameError:
        return S("无法重命名文件");
    case QFileDevice::PositionError:
        return S("无法定位到文件中的位置");
    case QFileDevice::ResizeError:
        return S("无法改变文件大小");
    case QFileDevice::PermissionsError:
        return S("无法修改文件的权限");
    case QFileDevice::CopyError:
        return S("无法复制文件");
    }
    return S("发生未知错误");
}

QString tempDirErrorText(const QTemporaryDir &d)
{
    if (const int e = errnoOfText(d.errorString()))
        return systemErrorText(e);
    return S("发生未知错误");
}

QString processErrorText(QProcess::ProcessError e)
{
    switch (e) {
    case QProcess::FailedToStart:
        return S("程序不存在、没有运行它的权限或系统资源不足");
    case QProcess::Crashed:
        return S("程序意外退出");
    case QProcess::Timedout:
        return S("等待程序超时");
    case QProcess::WriteError:
        return S("无法向程序传送数据");
    case QProcess::ReadError:
        return S("无法读取程序的输出");
    case QProcess::UnknownError:
        break;
    }
    return S("程序出现未知错误");
}

QString processErrorText(const QProcess &p)
{
    // Qt words a start failure as "<call>: <system text>".
    const QString text = p.errorString();
    const qsizetype colon = text.lastIndexOf(QStringLiteral(": "));
    const int e = errnoOfText(colon < 0 ? text : text.mid(colon + 2));
    switch (e) {
    case 0:
        return processErrorText(p.error());
    case ENOENT:
        return S("找不到该程序");
    case EACCES:
    case EPERM:
        return S("没有运行该程序的权限");
    default:
        return systemErrorText(e);
    }
}

} // namespace qolva::paths

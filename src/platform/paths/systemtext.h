#pragma once
// Why a file, folder or program step failed, in the user's words. The system
// and Qt describe failures in English ("No space left on device"); messages
// the user sees take the reason from here instead.

#include <QProcess>
#include <QString>

class QFileDevice;
class QTemporaryDir;

namespace qolva::paths {

// The reason for an errno value, e.g. ENOSPC: "磁盘空间已满". Unknown values
// read "系统错误（错误码 N）".
QString systemErrorText(int errnoValue);

// Why the last step on a file failed (QFile, QSaveFile, QTemporaryFile). The
// system's reason is used when the file's error text is exactly the one Qt
// made from it (a full disk reads "磁盘空间已满"); otherwise the reason
// follows Qt's error kind.
QString fileErrorText(const QFileDevice &f);

// Why a temporary folder could not be made.
QString tempDirErrorText(const QTemporaryDir &d);

// Why a program could not be run or ended badly.
QString processErrorText(QProcess::ProcessError e);
// The same, with the system's reason when the process's error text carries
// one (a program that does not exist reads "找不到该程序").
QString processErrorText(const QProcess &p);

} // namespace qolva::paths

#include "exchange/targetloop.h"

#include "app/datafiles.h"
#include "platform/db/database.h"
#include "platform/paths/programfolder.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/modal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

namespace qolva::exchange {

namespace {

// The record of the target in writing: its path and a line end, which
// tells a whole record from one cut short.
QString recordPath() { return paths::root() + QStringLiteral("/.qolva-target"); }

} // namespace

TargetDialog exchangeFileDialog()
{
    TargetDialog d;
    d.proposed = QDir::home().filePath(QStringLiteral("temp.mdb"));
    d.filter = QStringLiteral("All Files (*.*);;data files (*.mdb);;Text Files(*.txt);;Batch Files (*.bat)");
    d.selectedFilter = QStringLiteral("data files (*.mdb)");
    return d;
}

QString chooseExportTarget(const TargetDialog &dialog, QWidget *parent)
{
    const ui::WindowGuard window(parent);
    // The window may go during any of the boxes below: that ends the choice.
    while (!window.gone()) {
        const QString path =
            ui::saveFileName(dialog.title, dialog.proposed, dialog.filter, window.get(), dialog.selectedFilter);
        if (path.isEmpty() || window.gone())
            return {};
        if (isProgramOwnFile(path)) {
            ui::error(ownFileRefusalText(path));
            continue;
        }
        if (QFileInfo(path).isDir()) {
            ui::error(QStringLiteral("“%1”是一个文件夹，请另选文件。").arg(QDir::toNativeSeparators(path)));
            continue;
        }
        if (QFileInfo::exists(path)
            && !ui::askYesNo(dialog.overwritePrefix + path + dialog.overwriteSuffix, dialog.overwriteTitle,
                             ui::Icon::None))
            continue;
        if (!window.gone())
            return path;
    }
    return {};
}

TargetInWriting::TargetInWriting(const QString &target)
{
    // Without the record a kill leaves the new file beside the target, as
    // before; the job itself does not depend on it.
    QFile f(recordPath());
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    const QByteArray line = QFileInfo(target).absoluteFilePath().toUtf8() + '\n';
    if (f.write(line) != line.size() || !f.flush() || ::fsync(f.handle()) != 0) {
        f.close();
        QFile::remove(recordPath());
    }
}

TargetInWriting::~TargetInWriting() { QFile::remove(recordPath()); }

void settleInterruptedTarget()
{
    QFile f(recordPath());
    if (!f.exists())
        return;
    QByteArray line;
    if (f.open(QIODevice::ReadOnly))
        line = f.readAll();
    f.close();
    if (line.endsWith('\n') && line.size() > 1) {
        const QString target = QString::fromUtf8(line.chopped(1));
        db::settleReplacement(target);
        // The new file as db::replaceWholeFile names it, with its journal.
        const QFileInfo ti(target);
        const QString fresh = ti.absolutePath() + QStringLiteral("/.") + ti.fileName() + QStringLiteral(".new");
        for (const char *suffix : {"", "-journal", "-wal", "-shm"})
            QFile::remove(fresh + QLatin1String(suffix));
    }
    QFile::remove(recordPath());
}

} // namespace qolva::exchange

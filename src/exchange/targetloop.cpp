#include "exchange/targetloop.h"

#include "app/datafiles.h"
#include "platform/db/database.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/modal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace qolva::exchange {

namespace {
const QString kTargetRecord = QStringLiteral(".qolva-target");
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
    : m_record(kTargetRecord, QFileInfo(target).absoluteFilePath().toUtf8())
{
}

void settleInterruptedTarget()
{
    QByteArray recorded;
    if (!JobRecord::leftover(kTargetRecord, &recorded))
        return;
    const QString target = QString::fromUtf8(recorded);
    if (!target.isEmpty()) {
        db::settleReplacement(target);
        // The new file as db::replaceWholeFile names it, with its journal,
        // and as db::replaceFile names it (a file of another kind).
        const QFileInfo ti(target);
        const QString beside = ti.absolutePath() + QStringLiteral("/.") + ti.fileName();
        QStringList left;
        for (const char *suffix : {"", "-journal", "-wal", "-shm"})
            left << beside + QStringLiteral(".new") + QLatin1String(suffix);
        for (const char *suffix : {"", "-journal"})
            left << beside + QStringLiteral(".tmp") + QLatin1String(suffix);
        for (const QString &f : std::as_const(left))
            db::removeLeftover(f);
        // The record names the target until nothing of the replacement is
        // left: a file that could not be removed is tried again next time.
        for (const char *suffix : {"", "-journal", "-wal", "-shm"})
            left << beside + QStringLiteral(".old") + QLatin1String(suffix);
        if (std::any_of(left.cbegin(), left.cend(), [](const QString &f) { return QFileInfo::exists(f); }))
            return;
    }
    JobRecord::remove(kTargetRecord);
}

} // namespace qolva::exchange

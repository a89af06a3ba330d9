/*
 * Three commands on whole database files, each showing a DbError's message and stopping at the
 * first failure. Backup checks that the history database holds projects, asks for a target and
 * writes the backup there. Restore stages a copy of the chosen file, checks that copy, asks for
 * confirmation and then restores from the staged copy. Initialise asks first, then rebuilds the
 * current-year database from the blank file and refills the main list. gFileName holds a chosen
 * name only while its dialog and write run.
 */
#include "exchange/backuprestore.h"

#include "app/datafiles.h"
#include "app/globals.h"
#include "app/projectlist.h"
#include "exchange/childwindow.h"
#include "exchange/historydb.h"
#include "exchange/targetloop.h"
#include "platform/db/database.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/messagebox.h"

#include <QFileInfo>
#include <QScopeGuard>

namespace qolva::exchange {

namespace {

// A question before a destructive step: Yes and No, No the default, no icon.
bool confirm(const QString &text)
{
    // Only an explicit Yes answers true; any other answer declines, including the default No.
    return ui::msgBox(text, ui::kInfoTitle, ui::Icon::None, ui::Buttons::YesNo, ui::Answer::No) == ui::Answer::Yes;
}

} // namespace

void backupCommand(QWidget *parent)
{
    try {
        // An empty or unreadable history database stops the command before any dialog is shown.
        if (!hasProjects(historyDbPath())) {
            ui::info(QStringLiteral("数据库中没有相应数据"));
            return;
        }
    } catch (const db::DbError &e) {
        ui::error(e.message());
        return;
    }
    TargetDialog dialog = exchangeFileDialog();
    dialog.overwriteSuffix = QStringLiteral("”已经存在，是否覆盖？");
    dialog.overwriteTitle = gAppTitle;
    gFileName = chooseExportTarget(dialog, parent);
    if (gFileName.isEmpty())
        return;
    try {
        const TargetInWriting writing(gFileName);
        backupHistory(historyDbPath(), gFileName);
    } catch (const db::DbError &e) {
        // gFileName is cleared on failure as well as on success.
        gFileName.clear();
        ui::error(e.message());
        return;
    }
    gFileName.clear();
    ui::info(QStringLiteral("历年数据备份完成   "));
}

void restoreCommand(QWidget *parent)
{
    const TargetDialog dialog = exchangeFileDialog();
    gFileName = ui::openFileName(dialog.title, dialog.proposed, dialog.filter, parent, dialog.selectedFilter);
    // The name is copied and the global cleared at once, so the global is empty on every path
    // after this.
    const QString chosen = gFileName;
    gFileName.clear();
    if (chosen.isEmpty())
        return;
    // The chosen file's copy, which takes the staging file's place once the
    // history database is restored; it goes however the command ends.
    const auto dropCopy = qScopeGuard([] { db::dropStagedCopy(stagingDbPath()); });
    try {
        refuseAccessFile(chosen);
        // The check runs on the staged copy, not on the chosen file; a DbError from the refusal or
        // from staging is shown like any other.
        if (!isRestorableFile(db::stageCopy(chosen, stagingDbPath()))) {
            ui::info(QStringLiteral("选中的数据库有错误，请检查！"));
            return;
        }
    } catch (const db::DbError &e) {
        ui::error(e.message());
        return;
    }
    if (!confirm(QStringLiteral("使用历年数据库恢复，当前使用的历年数据库中的数据将被删除！是否继续？")))
        return;
    // The file is checked again after the question, because it may have gone while the user
    // answered; the guard still drops the staged copy.
    if (!QFileInfo::exists(chosen)) {
        ui::info(QStringLiteral("文件不存在！      "), gAppTitle);
        return;
    }
    try {
        db::putStagedCopy(stagingDbPath(), [](const QString &copy) { restoreHistory(copy, historyDbPath()); });
    } catch (const db::DbError &e) {
        ui::error(e.message());
        return;
    }
    ui::info(QStringLiteral("历年数据恢复完成   "), gAppTitle);
}

void initialiseCommand(QWidget *)
{
    if (!confirm(QStringLiteral("初始化数据库将会清除现有当年库中的数据，是否继续？")))
        return;
    try {
        // The blank file is the source and the current-year database the destination; the main
        // list is refilled only when this succeeds.
        initialiseCurrentYear(blankCurrentDbPath(), currentYearDbPath());
    } catch (const db::DbError &e) {
        ui::error(e.message());
        return;
    }
    refillMainList();
}

} // namespace qolva::exchange

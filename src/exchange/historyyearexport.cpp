/*
 * Exports one year of the history database through the shared exchange writer and offers a single
 * year-chooser window for it. The window fills its list from the history database's years and
 * enables its button once a year with text is picked. It then asks for a target and writes while a
 * TargetInWriting guard lives. gFileName holds the target only for the write and is cleared on
 * every path that follows the dialog.
 */
#include "exchange/historyyearexport.h"

#include "app/datafiles.h"
#include "app/globals.h"
#include "exchange/exchangeexport.h"
#include "exchange/historydb.h"
#include "exchange/targetloop.h"
#include "platform/db/database.h"
#include "platform/ui/choicelist.h"
#include "platform/ui/messagebox.h"

#include <QComboBox>
#include <QPushButton>

namespace qolva::exchange {

namespace {
QPointer<frm_lnndbf> g_window;
}

void exportHistoryYear(const QString &historyDb, const QString &year, const QString &target)
{
    // The one condition and bind are applied to each of the seven tables, so every table's rows
    // are picked by their own DJ_RQ.
    writeExchangeFile(historyDb, QStringLiteral("DJ_RQ=?"), {year}, target);
}

frm_lnndbf::frm_lnndbf(QWidget *owner) : YearChooserWindow("frm_lnndbf", QStringLiteral("请选择导出年度"), owner)
{
    connect(Combo1, &QComboBox::currentIndexChanged, this, &frm_lnndbf::Combo1_Click);
    connect(Command1, &QPushButton::clicked, this, &frm_lnndbf::Command1_Click);
    try {
        ui::setItems(Combo1, historyYears(historyDbPath()));
    } catch (const db::DbError &e) {
        ui::error(e.message());
    }
    Command1->setEnabled(false);
}

void frm_lnndbf::Combo1_Click()
{
    if (!Combo1->currentText().isEmpty())
        Command1->setEnabled(true);
}

void frm_lnndbf::Command1_Click()
{
    TargetDialog dialog = exchangeFileDialog();
    dialog.overwriteSuffix = QStringLiteral("”已经存在，是否覆盖？");
    gFileName = chooseExportTarget(dialog, this);
    if (gFileName.isEmpty())
        return;
    try {
        const TargetInWriting writing(gFileName);
        exportHistoryYear(historyDbPath(), Combo1->currentText(), gFileName);
    } catch (const std::exception &e) {
        gFileName.clear();
        // diskFullText is empty, so reportExportFailure shows only what failed, never the
        // full-disk notice.
        reportExportFailure(e, QString());
        return;
    }
    gFileName.clear();
    ui::info(QStringLiteral("数据导出完成     "));
    close();
}

frm_lnndbf *openHistoryYearExport(QWidget *owner)
{
    // Built only once; later calls just show and raise the existing window.
    if (!g_window)
        g_window = new frm_lnndbf(owner);
    g_window->show();
    g_window->raise();
    return g_window;
}

} // namespace qolva::exchange

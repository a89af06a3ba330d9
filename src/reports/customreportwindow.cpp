/*
 * Runs the custom report dialog. One list holds the catalogue captions still available and the
 * other holds the chosen ones; buttons and double-clicks move items between and within them, and
 * applyButtonRules re-evaluates the buttons after each change. Confirming reads the matching
 * records for the chosen columns, replaces the report document and opens it in the word processor.
 * Cancelling may keep a copy, then deletes the document before closing. gDeleteResult becomes 0
 * whenever an existing document is found, and 1 only after this code deletes it.
 */
#include "reports/customreportwindow.h"

#include "app/datafiles.h"
#include "app/globals.h"
#include "platform/db/database.h"
#include "platform/doc/document.h"
#include "platform/doc/wordprocessor.h"
#include "platform/paths/systemtext.h"
#include "platform/ui/listviews.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/placement.h"
#include "platform/ui/twips.h"
#include "reports/customreport.h"

#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QStyle>

#include <algorithm>

namespace qolva::reports {

namespace {

// A QPointer, so it becomes null once the window is deleted. With WA_DeleteOnClose that happens
// after closing, and customReportWindow then returns nullptr.
QPointer<zdybb> g_window;

QPushButton *moveButton(QWidget *parent, const char *name, QStyle::StandardPixmap icon, const QString &tip, int left,
                        int top)
{
    auto *b = ui::newControl<QPushButton>(parent, name, left, top, 735, 495);
    b->setIcon(parent->style()->standardIcon(icon));
    b->setToolTip(tip);
    return b;
}

} // namespace

// Qt::Window makes this a top-level window even though the list window is its parent, so it is
// destroyed with that window. Form_Load runs last because it needs every list and button to exist.
zdybb::zdybb(QWidget *listWindow) : QWidget(listWindow, Qt::Window)
{
    setObjectName(QStringLiteral("zdybb"));
    setWindowTitle(QStringLiteral("生成报表"));

    Frame2 = ui::newControl<QGroupBox>(this, "Frame2", 0, 0, 8895, 4095);
    Frame2->setTitle(QStringLiteral("字段选择"));
    Label1 = ui::newControl<QLabel>(Frame2, "Label1", 240, 300, 3255, 255);
    Label1->setText(QStringLiteral("可选信息："));
    lstSource = ui::newControl<QListWidget>(Frame2, "lstSource", 240, 600, 3255, 3255);
    Label2 = ui::newControl<QLabel>(Frame2, "Label2", 4680, 300, 3255, 255);
    Label2->setText(QStringLiteral("选定信息："));
    lstDestination = ui::newControl<QListWidget>(Frame2, "lstDestination", 4680, 600, 3255, 3255);
    for (QListWidget *l : {lstSource, lstDestination}) {
        l->setSelectionMode(QAbstractItemView::SingleSelection);
        ui::pickNoRowOnFocus(l);
    }

    CmdMoveRight = moveButton(Frame2, "CmdMoveRight", QStyle::SP_ArrowRight,
                              QStringLiteral("将当前字段加入到『选定字段』列表中"), 3720, 900);
    CmdMoveAllRight = moveButton(Frame2, "CmdMoveAllRight", QStyle::SP_MediaSeekForward,
                                 QStringLiteral("将所有字段加入到『选定字段』列表中"), 3720, 1500);
    CmdMoveLeft = moveButton(Frame2, "CmdMoveLeft", QStyle::SP_ArrowLeft,
                             QStringLiteral("把当前字段从『选定字段』列表中移出"), 3720, 2100);
    CmdMoveAllLeft = moveButton(Frame2, "CmdMoveAllLeft", QStyle::SP_MediaSeekBackward,
                                QStringLiteral("把所有字段从『选定字段』列表中移出"), 3720, 2700);
    CmdMoveUp = moveButton(Frame2, "CmdMoveUp", QStyle::SP_ArrowUp, QStringLiteral("将当前选定字段的位置前移"), 8040, 1500);
    CmdMoveDown =
        moveButton(Frame2, "CmdMoveDown", QStyle::SP_ArrowDown, QStringLiteral("将当前选定字段的位置后移"), 8040, 2100);

    wc2 = ui::newControl<QPushButton>(this, "wc2", 5520, 4260, 1455, 435);
    wc2->setText(QStringLiteral("确定"));
    exit2 = ui::newControl<QPushButton>(this, "exit2", 7200, 4260, 1455, 435);
    exit2->setText(QStringLiteral("取消"));
    setFixedSize(ui::twipsX(8895, this), ui::twipsY(4860, this));

    connect(CmdMoveRight, &QPushButton::clicked, this, [this] { moveSelected(lstSource, lstDestination); });
    connect(CmdMoveAllRight, &QPushButton::clicked, this, [this] { moveAll(lstSource, lstDestination); });
    connect(CmdMoveLeft, &QPushButton::clicked, this, [this] { moveSelected(lstDestination, lstSource); });
    connect(CmdMoveAllLeft, &QPushButton::clicked, this, [this] { moveAll(lstDestination, lstSource); });
    connect(CmdMoveUp, &QPushButton::clicked, this, [this] { moveWithin(-1); });
    connect(CmdMoveDown, &QPushButton::clicked, this, [this] { moveWithin(1); });
    connect(lstSource, &QListWidget::itemDoubleClicked, this, [this] { moveSelected(lstSource, lstDestination); });
    connect(lstDestination, &QListWidget::itemDoubleClicked, this, [this] { moveSelected(lstDestination, lstSource); });
    connect(lstDestination, &QListWidget::itemSelectionChanged, this, [this] { applyButtonRules(); });
    // Clicks re-run the rules as well, since clicking an item that is already selected changes no
    // selection.
    connect(lstDestination, &QListWidget::itemClicked, this, [this] { applyButtonRules(); });
    connect(wc2, &QPushButton::clicked, this, &zdybb::wc2_Click);
    connect(exit2, &QPushButton::clicked, this, &zdybb::exit2_Click);

    Form_Load();
}

void zdybb::Form_Load()
{
    Frame2->show();
    ui::placeTwips(Frame2, 0, 0, 8895, 4095);
    lstDestination->clear();
    lstSource->clear();
    for (const ReportField &f : reportFieldCatalog())
        lstSource->addItem(f.caption);
    // Nothing starts highlighted, so the right arrow does nothing until the user picks a field.
    lstSource->setCurrentRow(-1);
    applyButtonRules();
}

// The right arrows only need items left in the source, not a highlighted row. With 3 chosen fields
// and row 2 (the last) highlighted, Down is off because 3 equals 2 + 1. With nothing highlighted
// (-1), Up is off but Down stays on, and moveWithin then returns without moving.
void zdybb::applyButtonRules()
{
    const bool available = lstSource->count() > 0;
    const int chosen = lstDestination->count();
    const int selected = ui::highlightedRow(lstDestination);
    CmdMoveRight->setEnabled(available);
    CmdMoveAllRight->setEnabled(available);
    CmdMoveLeft->setEnabled(chosen > 0);
    CmdMoveAllLeft->setEnabled(chosen > 0);
    CmdMoveUp->setEnabled(chosen > 0 && selected > 0);
    CmdMoveDown->setEnabled(chosen > 0 && chosen != selected + 1);
}

void zdybb::moveSelected(QListWidget *from, QListWidget *to)
{
    // Only a field the user highlighted moves.
    const int i = ui::highlightedRow(from);
    if (i < 0) {
        applyButtonRules();
        return;
    }
    QListWidgetItem *item = from->takeItem(i);
    to->addItem(item);
    to->setCurrentRow(to->count() - 1);
    // The source keeps its highlight at the same position, so repeated clicks move consecutive
    // items. Removing row 2 of 3 leaves 2 items and highlights min(2, 1) = 1; an emptied list
    // highlights nothing.
    from->setCurrentRow(from->count() == 0 ? -1 : std::min(i, from->count() - 1));
    applyButtonRules();
}

void zdybb::moveAll(QListWidget *from, QListWidget *to)
{
    // Runs count times and moves row 0 each time, so the items reach the end of the other list in
    // their original order. setCurrentRow(0) comes first because moveSelected moves only the
    // highlighted row.
    for (int n = from->count(); n > 0; --n) {
        from->setCurrentRow(0);
        moveSelected(from, to);
    }
    applyButtonRules();
}

void zdybb::moveWithin(int step)
{
    const int i = ui::highlightedRow(lstDestination);
    const int j = i + step;
    // At the ends nothing moves: Up on row 0 gives j = -1, and Down on the last row gives j =
    // count.
    if (i < 0 || j < 0 || j >= lstDestination->count())
        return;
    QListWidgetItem *item = lstDestination->takeItem(i);
    lstDestination->insertItem(j, item);
    lstDestination->setCurrentRow(j);
    applyButtonRules();
}

void zdybb::wc2_Click()
{
    QStringList captions;
    for (int i = 0; i < lstDestination->count(); ++i)
        captions << lstDestination->item(i)->text();
    const QList<ReportField> fields = chosenFields(captions);
    QStringList columns;
    for (const ReportField &f : fields)
        columns << f.column;
    // Set before the empty check, so choosing nothing leaves gReportFields empty.
    gReportFields = columns.join(QLatin1Char(','));
    if (fields.isEmpty()) {
        ui::info(QStringLiteral("没有选择字段,请先选择字段!"));
        return;
    }

    std::vector<QStringList> rows;
    try {
        // The condition and bound values are those of the list window's last query, so the report
        // covers the same records.
        rows = readReportRows(GetConnString(), fields, gReportWhere, gReportBinds);
    } catch (const db::DbError &e) {
        ui::error(e.message());
        return;
    }
    if (rows.empty()) {
        ui::info(QStringLiteral("没有记录!"));
        return;
    }

    const QString out = customReportDocumentPath();
    // Another person's lock refuses the report also while the file is
    // missing: the word processor would only ask about their lock.
    if (const QString other = doc::heldByOtherText(out); !other.isEmpty()) {
        // The refusal still resets gDeleteResult when an old document exists, although that file
        // stays in place.
        if (QFileInfo::exists(out))
            gDeleteResult = 0;
        ui::info(other);
        return;
    }
    if (QFileInfo::exists(out)) {
        gDeleteResult = 0;
        // An old document open in the word processor is not replaced. The user is asked to close
        // it, and nothing is written.
        if (doc::wordProcessor().isOpen(out)) {
            ui::info(doc::heldOpenText(out, QStringLiteral("'djbb_print.doc'文件打开中，若重新生成报表文件，请先关闭该文件！"
                                                           "若要保存word文档,请另存该word文档，然后再关闭该文档！")));
            return;
        }
        QFile old(out);
        if (!old.remove()) {
            ui::error(QStringLiteral("无法删除文件“%1”：%2").arg(QDir::toNativeSeparators(out), paths::fileErrorText(old)));
            return;
        }
        gDeleteResult = 1;
    }

    // The report is written before it is shown, so that the copy kept on
    // leaving holds it even when the user never saves it.
    try {
        writeReportDocument(customReportTemplatePath(), out, fields, rows);
    } catch (const doc::DocError &e) {
        ui::error(e.message());
        return;
    }
    QString why;
    // If opening fails, the written report stays on disk and only a warning appears. An empty
    // reason shows the missing-word-processor text instead.
    if (!doc::wordProcessor().openForEditing(out, &why, this))
        ui::warn(why.isEmpty() ? doc::wordProcessorMissingText() : why);
}

// Copies the last report to its fixed place in the home folder; false (with
// the message shown) when it is still open, the copy there is held open by
// another person, or it cannot be copied.
bool zdybb::keepLastReport(const QString &report)
{
    // The copy is refused while the report is open in the word processor; the user must close it
    // and leave again.
    if (doc::wordProcessor().isOpen(report)) {
        ui::msgBox(doc::heldOpenText(report, QStringLiteral(" 对不起，输出报表没有关闭！")), ui::kInfoTitle, ui::Icon::None);
        return false;
    }
    const QString target = customReportCopyPath();
    // The kept copy is overwritten, so another person's lock on it stops everything before any
    // byte is written.
    if (const QString other = doc::heldByOtherText(target); !other.isEmpty()) {
        ui::info(other);
        return false;
    }
    QString error;
    if (!keepReportCopy(report, target, &error)) {
        ui::error(QStringLiteral("无法将报表复制到文件“%1”：%2").arg(QDir::toNativeSeparators(target), error));
        return false;
    }
    ui::msgBox(QStringLiteral("最后一次输出报表已复制到（%1）文件中！").arg(QDir::toNativeSeparators(target)), ui::kInfoTitle,
               ui::Icon::None);
    return true;
}

// Without a report there is nothing to keep or delete. Yes, the default answer, copies first, and
// a failed copy keeps the window open with the report in place; No skips the copy. The window
// closes only after the document is deleted, so a report still open in the word processor also
// keeps it open.
void zdybb::exit2_Click()
{
    const QString report = customReportDocumentPath();
    if (!QFileInfo::exists(report)) {
        close();
        return;
    }
    const ui::Answer a = ui::msgBox(QStringLiteral("是否将最后一次报表结果存放到指定位置？"), ui::kInfoTitle, ui::Icon::None,
                                    ui::Buttons::YesNo, ui::Answer::Yes, this);
    if (a == ui::Answer::Yes && !keepLastReport(report))
        return;
    if (!deleteCustomReportDocument())
        return;
    close();
}

// However it closes, the user is back in the list it was opened over, not
// in the word processor that showed the report.
void zdybb::closeEvent(QCloseEvent *e)
{
    ui::returnToOpener(this);
    QWidget::closeEvent(e);
}

zdybb *customReportWindow() { return g_window; }

void showCustomReport(QWidget *listWindow)
{
    // A visible window is brought forward instead of opening a second one. Otherwise a new window
    // is built with freshly filled lists; it deletes itself on close and blocks the whole
    // application while open.
    if (g_window && g_window->isVisible()) {
        g_window->raise();
        g_window->activateWindow();
        return;
    }
    g_window = new zdybb(listWindow);
    g_window->setAttribute(Qt::WA_DeleteOnClose);
    ui::openCentred(g_window, listWindow);
    g_window->setWindowModality(Qt::ApplicationModal);
    g_window->show();
}

bool deleteCustomReportDocument()
{
    const QString path = customReportDocumentPath();
    // A missing document counts as deleted and leaves gDeleteResult unchanged. An existing one
    // resets it to 0 until the delete succeeds.
    if (!QFileInfo::exists(path))
        return true;
    gDeleteResult = 0;
    // An open document is left in place, and false stops the caller; in exit2_Click the window
    // then stays open.
    if (doc::wordProcessor().isOpen(path)) {
        ui::info(doc::heldOpenText(path, QStringLiteral("'djbb_print.doc'文件处于打开中，若要取消，请先关闭WORD文件！")));
        return false;
    }
    QFile f(path);
    if (!f.remove()) {
        ui::error(QStringLiteral("无法删除文件“%1”：%2").arg(path, paths::fileErrorText(f)));
        return false;
    }
    gDeleteResult = 1;
    return true;
}

} // namespace qolva::reports

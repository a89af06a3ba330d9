/*
 * Drives two windows over the history database: loading a year from an outside file and clearing a
 * year. Each command keeps at most one window through a QPointer, which becomes null when the
 * window deletes itself on close; a second call only raises the open window. Loading stages a copy
 * of the chosen file and reads its years; the window then loads the picked year from that copy
 * through putStagedCopy, and closing it drops any copy left. The clear window's ConnStringSwitch
 * member points gConnString at the history database for its lifetime, and the window reads and
 * clears years through GetConnString.
 */
#include "exchange/historyyear.h"

#include "app/datafiles.h"
#include "app/globals.h"
#include "app/projectlist.h"
#include "exchange/childwindow.h"
#include "exchange/historydb.h"
#include "platform/db/database.h"
#include "platform/ui/choicelist.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/modal.h"
#include "platform/ui/placement.h"
#include "platform/ui/twips.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>

namespace qolva::exchange {

namespace {

// Each window is deleted on close because of WA_DeleteOnClose, and its QPointer then reads null,
// which lets the command build a new one.
QPointer<frm_jzlnsj> g_load;
QPointer<frm_sjqc> g_clear;

// The year list and its two buttons, as both windows lay them out.
void buildYearWindow(QWidget *w, QWidget *owner, const char *name, const QString &label, QLabel *&caption,
                     QComboBox *&box, QPushButton *&ok, const char *okName, QPushButton *&cancel,
                     const char *cancelName)
{
    w->setObjectName(QString::fromLatin1(name));
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->setWindowTitle(gAppTitle);
    ui::openCentred(w, 4200, 2300, owner);
    caption = ui::newControl<QLabel>(w, "Label1", 360, 300, 3400, 300);
    caption->setText(label);
    box = ui::newControl<QComboBox>(w, "Combo1", 360, 720, 3400, 300);
    box->setEditable(false);
    ok = ui::newControl<QPushButton>(w, okName, 480, 1400, 1200, 400);
    ok->setText(QStringLiteral("确定"));
    ok->setEnabled(false);
    cancel = ui::newControl<QPushButton>(w, cancelName, 2400, 1400, 1200, 400);
    cancel->setText(QStringLiteral("取消"));
    // Cancel only closes the window; deletion and the cleanup in closeEvent follow from that
    // close.
    QObject::connect(cancel, &QPushButton::clicked, w, &QWidget::close);
    // A chosen year with a text enables the button; choosing an empty entry
    // afterwards leaves it as it is.
    QObject::connect(box, &QComboBox::currentIndexChanged, w, [box, ok] {
        if (!box->currentText().isEmpty())
            ok->setEnabled(true);
    });
}

} // namespace

// ---------------------------------------------------------------------------
// Loading a year

void loadYearCommand(QWidget *owner)
{
    if (g_load) {
        g_load->raise();
        return;
    }
    // The window may go during a box: that ends the command.
    const ui::WindowGuard window(owner);
    // An empty path means the dialog was cancelled; gone() tells whether the owner vanished while
    // the dialog was open.
    const QString path = ui::openFileName(QString(), QString(), QStringLiteral("data files (*.mdb)"), owner);
    if (path.isEmpty() || window.gone())
        return;
    if (!QFileInfo::exists(path)) {
        ui::info(QStringLiteral("该文件不存在！      "), QStringLiteral("信息提示!"));
        return;
    }
    std::optional<QStringList> years;
    try {
        // The chosen path is checked before any copy is made, so an Access file is refused under
        // its own name rather than the staging file's.
        refuseAccessFile(path);
        // The chosen file's copy, which takes the staging file's place once
        // the year is loaded.
        years = stagedYears(db::stageCopy(path, stagingDbPath()));
    } catch (const db::DbError &e) {
        // A copy made before the failure is dropped, so no stale staged file is left behind for a
        // later load.
        db::dropStagedCopy(stagingDbPath());
        ui::error(e.message());
        return;
    }
    if (!years) {
        db::dropStagedCopy(stagingDbPath());
        ui::info(QStringLiteral("导入数据库错误,请查看是否选中了要导入的数据库"));
        return;
    }
    // Checked once more before the window is built. The staged copy is dropped so that it does not
    // outlive the command.
    if (window.gone()) {
        db::dropStagedCopy(stagingDbPath());
        return;
    }
    // The pointer is set before the window is shown, so a repeated command finds this window and
    // raises it.
    g_load = new frm_jzlnsj(owner, *years);
    showOverOwner(g_load, owner);
}

frm_jzlnsj *loadYearWindow() { return g_load; }

// With a null parent the window is top-level. The owner is kept in a QPointer, which reads null
// once the owner has been destroyed.
frm_jzlnsj::frm_jzlnsj(QWidget *owner, const QStringList &years) : QWidget(nullptr), m_owner(owner)
{
    buildYearWindow(this, owner, "frm_jzlnsj", QStringLiteral("请选择导入数据的年度"), Label1, Combo1, dj_jzqd,
                    "dj_jzqd", dj_jzqx, "dj_jzqx");
    connect(dj_jzqd, &QPushButton::clicked, this, &frm_jzlnsj::dj_jzqd_Click);
    ui::setItems(Combo1, years);
}

void frm_jzlnsj::dj_jzqd_Click()
{
    const QString year = Combo1->currentText();
    try {
        // present decides both the question and the replace flag. The year's history rows are
        // deleted only when some exist and the answer is Yes; No, the default, returns with
        // nothing loaded.
        const bool present = yearCount(historyDbPath(), year) > 0;
        if (present
            && ui::msgBox(QStringLiteral("该年度数据已经在历年数据库中存在，如果继续导入则历年数据库中") + year
                              + QStringLiteral("年的数据将被要导入的数据替换 是否继续？"),
                          ui::kInfoTitle, ui::Icon::None, ui::Buttons::YesNo, ui::Answer::No)
                   != ui::Answer::Yes)
            return;
        // loadYear works on the path that putStagedCopy hands over, so on success the copy has
        // taken the staging file's place before closeEvent tries to drop it.
        db::putStagedCopy(stagingDbPath(),
                          [&](const QString &copy) { loadYear(copy, historyDbPath(), year, present); });
    } catch (const db::DbError &e) {
        // After a failure the window stays open.
        ui::error(e.message());
        return;
    }
    ui::info(QStringLiteral("数据加载完成"));
    close();
}

void frm_jzlnsj::closeEvent(QCloseEvent *e)
{
    // The chosen file's copy goes with the window, when nothing put it in
    // the staging file's place.
    db::dropStagedCopy(stagingDbPath());
    releaseOwner(m_owner);
    e->accept();
}

// ---------------------------------------------------------------------------
// Clearing a year

ConnStringSwitch::ConnStringSwitch() { gConnString = historyDbPath(); }
ConnStringSwitch::~ConnStringSwitch() { gConnString = currentYearDbPath(); }

void clearYearCommand(QWidget *owner)
{
    if (g_clear) {
        g_clear->raise();
        return;
    }
    g_clear = new frm_sjqc(owner);
    showOverOwner(g_clear, owner);
}

frm_sjqc *clearYearWindow() { return g_clear; }

frm_sjqc::frm_sjqc(QWidget *owner) : QWidget(nullptr), m_owner(owner)
{
    buildYearWindow(this, owner, "frm_sjqc", QStringLiteral("请选择要清除数据的年度"), Label1, Combo1, dj_qcqdcmd,
                    "dj_qcqdcmd", dj_qcqxcmd, "dj_qcqxcmd");
    connect(dj_qcqdcmd, &QPushButton::clicked, this, &frm_sjqc::dj_qcqdcmd_Click);
    // m_switch is a member, so it is constructed before this body runs, and gConnString already
    // names the history database when the years are read. If reading fails, the window still opens
    // with an empty list.
    try {
        ui::setItems(Combo1, historyYears(GetConnString()));
    } catch (const db::DbError &e) {
        ui::error(e.message());
    }
}

void frm_sjqc::dj_qcqdcmd_Click()
{
    const QString year = Combo1->currentText();
    // The list is empty when the history database has no years or reading them failed, so a year
    // has to be checked for here.
    if (year.isEmpty()) {
        ui::info(QStringLiteral("请选择清除年度"));
        return;
    }
    // The default button is Cancel; only Ok goes on to the clear.
    if (ui::msgBox(QStringLiteral("确定要清除“") + year + QStringLiteral("”年的数据吗"), ui::kInfoTitle, ui::Icon::None,
                   ui::Buttons::OkCancel, ui::Answer::Cancel)
        != ui::Answer::Ok)
        return;
    try {
        clearYear(GetConnString(), year);
    } catch (const db::DbError &e) {
        // The window stays open, and clearYear's transaction has left the year unchanged.
        ui::error(e.message());
        return;
    }
    close();
}

void frm_sjqc::closeEvent(QCloseEvent *e)
{
    // gConnString is reset here already, ahead of m_switch's destructor, which runs only when the
    // deleted window is destroyed. The main list therefore gets the current-year database back as
    // it regains focus.
    gConnString = currentYearDbPath();
    releaseOwner(m_owner);
    if (ProjectListView *list = mainProjectList())
        list->setFocus(Qt::OtherFocusReason);
    e->accept();
}

} // namespace qolva::exchange

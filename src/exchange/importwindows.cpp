#include "exchange/importwindows.h"

#include "app/datafiles.h"
#include "app/globals.h"
#include "app/projectlist.h"
#include "exchange/childwindow.h"
#include "exchange/importexchange.h"
#include "platform/db/database.h"
#include "platform/ui/choicelist.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/listviews.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/modal.h"
#include "platform/ui/placement.h"
#include "platform/ui/twips.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

namespace qolva::exchange {

namespace {

void disable(QWidget *owner)
{
    if (owner)
        owner->setEnabled(false);
}

} // namespace

// ---- the import window ----

frm_drxm::frm_drxm(QWidget *owner) : QWidget(nullptr), m_owner(owner)
{
    setObjectName(QStringLiteral("frm_drxm"));
    setAttribute(Qt::WA_DeleteOnClose);
    ui::openCentred(this, 10200, 6600, owner);
    Frame2 = ui::newControl<QFrame>(this, "Frame2", 120, 60, 9960, 480);
    Label1 = ui::newControl<QLabel>(Frame2, "Label1", 120, 120, 6000, 300);
    Label1->setText(QStringLiteral("导入项目中已经存在的项目"));
    ListView1 = ui::newControl<QTreeWidget>(this, "ListView1", 120, 600, 9960, 5040);
    ListView1->setRootIsDecorated(false);
    ListView1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ui::pickNoRowOnFocus(ListView1);
    ListView1->setHeaderLabels({QStringLiteral("成果登记号"), QStringLiteral("奖项"), QStringLiteral("项目名称"),
                                QStringLiteral("登记单位")});
    ListView1->setColumnWidth(0, ui::twipsX(1200, ListView1));
    fitRegNoColumn(ListView1);
    ListView1->header()->setSectionsClickable(true);
    dj_quanx = ui::newControl<QPushButton>(this, "dj_quanx", 4680, 5880, 1500, 420);
    dj_quanx->setText(QStringLiteral("全选"));
    dr_qd = ui::newControl<QPushButton>(this, "dr_qd", 6420, 5880, 1500, 420);
    dr_qd->setText(QStringLiteral("覆盖"));
    dr_quxiao = ui::newControl<QPushButton>(this, "dr_quxiao", 8160, 5880, 1500, 420);
    dr_quxiao->setText(QStringLiteral("取消"));
    connect(dj_quanx, &QPushButton::clicked, this, &frm_drxm::dj_quanx_Click);
    connect(dr_qd, &QPushButton::clicked, this, &frm_drxm::dr_qd_Click);
    connect(dr_quxiao, &QPushButton::clicked, this, &QWidget::close);
    connect(ListView1->header(), &QHeaderView::sectionClicked, this, &frm_drxm::ListView1_ColumnClick);
}

void frm_drxm::Form_Load()
{
    setWindowTitle(gAppTitle);
    disable(m_owner);
    // The chosen file's copy, which takes the staging file's place once
    // the import is done.
    const QString staged = db::stagedCopyOf(stagingDbPath());
    const QString current = currentYearDbPath();
    QStringList years;
    // The messages belong to this window: after them the user is back in it.
    try {
        years = validateStagedFile(staged, gFileName);
    } catch (const db::DbError &e) {
        ui::error(e.message(), ui::kInfoTitle, this);
        return; // the empty window stays for the user to close
    }
    switch (classifyYears(years)) {
    case ImportKind::Empty:
        ui::info(QStringLiteral("导入数据库为空,请检查"), ui::kInfoTitle, this);
        return;
    case ImportKind::MultiYear: {
        const bool yes = ui::askYesNo(
            QStringLiteral("选择的数据库中含有多年数据，要导入将会清空当年库，并按年度导入，是否导入？"), ui::kInfoTitle,
            ui::Icon::None);
        const QPointer<QWidget> owner = m_owner;
        m_handedOver = yes;
        close();
        if (yes) {
            auto *chooser = new frm_drndxz(owner, years);
            chooser->show();
        }
        return;
    }
    case ImportKind::CurrentYear:
        break;
    }
    QList<IncomingDuplicate> duplicates;
    try {
        duplicates = findDuplicates(current, staged);
        if (duplicates.isEmpty())
            db::putStagedCopy(stagingDbPath(), [&](const QString &copy) { appendImport(current, copy); });
    } catch (const db::DbError &e) {
        ui::error(QStringLiteral("导入失败：") + e.message(), ui::kInfoTitle, this);
        return;
    }
    if (duplicates.isEmpty()) {
        close();
        refillMainList();
        ui::info(QStringLiteral("项目导入完成"));
        return;
    }
    for (const IncomingDuplicate &d : duplicates) {
        auto *item = new QTreeWidgetItem(ListView1, {d.regNo, d.award, d.name, d.unit});
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, Qt::Unchecked);
    }
    m_listed = true;
}

void frm_drxm::dj_quanx_Click()
{
    for (int i = 0; i < ListView1->topLevelItemCount(); ++i)
        ListView1->topLevelItem(i)->setCheckState(0, Qt::Checked);
}

void frm_drxm::ListView1_ColumnClick(int column) { ListView1->sortItems(column, Qt::AscendingOrder); }

void frm_drxm::dr_qd_Click()
{
    const QString failed = QStringLiteral("导入数据库错误，请检查并重新选择！      ");
    if (!m_listed) {
        // Nothing checked stands behind an empty list.
        ui::info(failed);
        close();
        return;
    }
    QList<ReplaceChoice> choices;
    for (int i = 0; i < ListView1->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = ListView1->topLevelItem(i);
        choices.append({item->text(2), item->text(3), item->checkState(0) == Qt::Checked});
    }
    try {
        db::putStagedCopy(stagingDbPath(),
                          [&](const QString &copy) { replaceImport(currentYearDbPath(), copy, choices); });
    } catch (const db::DbError &e) {
        // A file another program holds is no fault of the chosen file: the
        // message names the file held.
        if (e.held())
            ui::error(QStringLiteral("导入失败：") + e.message(), ui::kInfoTitle, this);
        else
            ui::info(failed);
        close();
        return;
    }
    refillMainList();
    ui::info(QStringLiteral("项目导入完成！  "));
    close();
    gFileName.clear();
}

void frm_drxm::closeEvent(QCloseEvent *e)
{
    // The chosen file's copy goes with the window, unless the year chooser
    // works on from it.
    if (!m_handedOver)
        db::dropStagedCopy(stagingDbPath());
    releaseOwner(m_owner);
    e->accept();
}

// ---- the year chooser ----

frm_drndxz::frm_drndxz(QWidget *owner, const QStringList &years)
    : YearChooserWindow("frm_drndxz", QStringLiteral("请选择导入年度"), owner)
{
    ui::setItems(Combo1, years);
    connect(Command1, &QPushButton::clicked, this, &frm_drndxz::Command1_Click);
    // The chosen file's copy goes with the window, when nothing put it in
    // the staging file's place.
    connect(this, &QObject::destroyed, [] { db::dropStagedCopy(stagingDbPath()); });
}

void frm_drndxz::Command1_Click()
{
    if (Combo1->currentIndex() < 0) {
        close();
        return;
    }
    try {
        const QString year = Combo1->currentText();
        db::putStagedCopy(stagingDbPath(), [&](const QString &copy) {
            importYear(currentYearDbPath(), blankCurrentDbPath(), copy, year);
        });
    } catch (const db::DbError &e) {
        ui::error(QStringLiteral("导入失败：") + e.message());
        return;
    }
    refillMainList();
    close();
}

// ---- the menu command ----

void runImportCommand(QWidget *owner)
{
    // The window may go while the file dialog is open: that ends the command.
    const ui::WindowGuard window(owner);
    const QString path = ui::openFileName(QString(), QString(), QStringLiteral("data files (*.mdb)"), owner);
    if (path.isEmpty() || window.gone())
        return;
    gFileName = path;
    if (!stageImportFile(path))
        return;
    auto *w = new frm_drxm(owner);
    w->show();
    w->Form_Load();
}

} // namespace qolva::exchange

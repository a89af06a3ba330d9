#include "project_form/listcommands.h"

#include "project_form/fieldinput.h"

#include "app/text.h"
#include "platform/ui/focusrules.h"
#include "platform/ui/listviews.h"
#include "platform/ui/modal.h"
#include "project_form/listdialogs.h"
#include "project_form/projectwindow.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QCursor>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QTreeWidget>

#include <climits>
#include <functional>
#include <optional>

namespace qolva::project_form {

namespace {

QString S(const char *s) { return QString::fromUtf8(s); }


// The dialog belongs to its window alone (its Qt parent): a window that goes
// while the dialog runs takes the dialog along.
ListDialog *makeDialog(ListKind kind, bool edit, QWidget *parent)
{
    switch (kind) {
    case ListKind::Units:
        return new frmzwanchengdanweiqingkuang(edit ? S("编辑合作完成单位信息") : S("添加合作完成单位信息"), parent);
    case ListKind::Persons:
        return new frmzwanchengrenqingkuang(edit ? S("编辑完成人信息") : S("添加完成人信息"), parent);
    case ListKind::Ipr:
        break;
    }
    return new frmzzhishichanquan(edit ? S("编辑知识产权情况信息") : S("添加知识产权情况信息"), parent);
}

// Runs a dialog (pre-filled from row when given) and returns its answer:
// the row's values, or nothing when it was cancelled or left empty, or when
// the window went (with the dialog) while it ran. A caller that goes on with
// the window checks that it is still there.
std::optional<QStringList> runDialog(ProjectWindow &w, ListKind kind, const QTreeWidgetItem *row)
{
    const ui::OwnedDialog<ListDialog> d(makeDialog(kind, row != nullptr, &w));
    d->setWindowModality(Qt::ApplicationModal);
    if (row) {
        QStringList values;
        for (int c = 1; c <= d->fieldCount(); ++c)
            values << row->text(c);
        d->prefill(values);
    }
    if (!d->run())
        return std::nullopt;
    const QStringList answer = d->answer();
    const int fieldCount = d->fieldCount();
    bool any = false;
    for (const QString &v : answer)
        any = any || !v.isEmpty();
    if (answer.size() != fieldCount || !any)
        return std::nullopt;
    return answer;
}

// A row's order number, when its text reads as a whole number above 0 that
// fits in 32 bits.
std::optional<int> orderOf(const QTreeWidgetItem *item)
{
    bool ok = false;
    const qlonglong n = trimBlanks(item->text(0)).toLongLong(&ok);
    if (!ok || n <= 0 || n > INT_MAX)
        return std::nullopt;
    return int(n);
}

void renumber(QTreeWidget *lv)
{
    for (int i = 0; i < lv->topLevelItemCount(); ++i)
        lv->topLevelItem(i)->setText(0, QString::number(i + 1));
}

// The row the list counts as its selection: the current row when it is
// highlighted, else the first highlighted row.
QTreeWidgetItem *selectedRow(QTreeWidget *lv)
{
    QTreeWidgetItem *cur = lv->currentItem();
    if (cur && cur->isSelected())
        return cur;
    for (int i = 0; i < lv->topLevelItemCount(); ++i) {
        if (lv->topLevelItem(i)->isSelected())
            return lv->topLevelItem(i);
    }
    return nullptr;
}

void refresh(ProjectWindow &w, ListKind kind, int page)
{
    if (kind == ListKind::Units) {
        FillUnitNames(w, page);
        FillUnitContact(w, page);
        FillUnitAddress(w, page);
        FillUnitPhone(w, page);
    } else if (kind == ListKind::Persons) {
        FillMemberNames(w, page);
    }
}

QString firstUnitColumn(ProjectWindow &w, int page, int column)
{
    const QTreeWidget *lv = listView(w, ListKind::Units, page);
    return lv && lv->topLevelItemCount() > 0 ? lv->topLevelItem(0)->text(column) : QString();
}

void setBox(ProjectWindow &w, const char *name, const QString &text)
{
    if (QLineEdit *e = w.edit(QString::fromLatin1(name)))
        e->setText(text);
}

// Double click edits; the right button's release pops the list's menu.
class ListMouse : public QObject {
public:
    ListMouse(QWidget *viewport, std::function<void()> edit, QMenu *menu)
        : QObject(viewport), m_edit(std::move(edit)), m_menu(menu)
    {
        viewport->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::MouseButtonDblClick && static_cast<QMouseEvent *>(e)->button() == Qt::LeftButton) {
            // A copy: the window, and this filter with it, may go while the
            // edit's dialog runs.
            const std::function<void()> edit = m_edit;
            edit();
            return true;
        }
        if (e->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent *>(e)->button() == Qt::RightButton &&
            m_menu)
            m_menu->popup(QCursor::pos());
        return false;
    }

private:
    std::function<void()> m_edit;
    QPointer<QMenu> m_menu;
};

QMenu *makeMenu(ProjectWindow &w, ListKind kind, int n)
{
    auto *menu = new QMenu(&w);
    menu->setObjectName(QStringLiteral("menu_updown%1").arg(n));
    menu->setTitle(S("上下移动") + QString::number(n));
    const std::pair<const char *, const char *> items[] = {
        {"menu_top", "置顶"}, {"menu_up", "上移"}, {"menu_down", "下移"}, {"menu_bottom", "置底"}};
    const MoveDirection dirs[] = {MoveDirection::Top, MoveDirection::Up, MoveDirection::Down, MoveDirection::Bottom};
    for (int i = 0; i < 4; ++i) {
        QAction *a = menu->addAction(S(items[i].second));
        a->setObjectName(QString::fromLatin1(items[i].first) + QString::number(n));
        const MoveDirection d = dirs[i];
        QObject::connect(a, &QAction::triggered, &w, [&w, kind, d] { menuMove(w, kind, d); });
    }
    return menu;
}

} // namespace

QTreeWidget *listView(const ProjectWindow &w, ListKind kind, int page)
{
    if (page != 0 && page != 1)
        return nullptr;
    switch (kind) {
    case ListKind::Units:
        return w.lvHezuowanchengqingkuang[page];
    case ListKind::Persons:
        return w.lvWanchengrenqingkuang[page];
    case ListKind::Ipr:
        return page == 1 ? w.lvZhishichanquanqingkuang : nullptr;
    }
    return nullptr;
}

void addListRow(ProjectWindow &w, ListKind kind, int page)
{
    QTreeWidget *lv = listView(w, kind, page);
    if (!lv)
        return;
    const QPointer<ProjectWindow> window(&w);
    const std::optional<QStringList> values = runDialog(w, kind, nullptr);
    if (!window)
        return;
    if (values) {
        // One above the largest number; a row without a usable number counts
        // by its place, so the new number is never one that is stored already.
        int largest = lv->topLevelItemCount();
        for (int i = 0; i < lv->topLevelItemCount(); ++i)
            largest = qMax(largest, orderOf(lv->topLevelItem(i)).value_or(0));
        if (largest == INT_MAX) {
            renumber(lv);
            largest = lv->topLevelItemCount();
        }
        QStringList texts{QString::number(largest + 1)};
        texts << *values;
        lv->addTopLevelItem(new QTreeWidgetItem(texts));
    }
    refresh(w, kind, page);
}

void editListRows(ProjectWindow &w, ListKind kind, int page)
{
    QTreeWidget *lv = listView(w, kind, page);
    if (!lv)
        return;
    // The entry window's tab-1 unit list refreshes once, whatever happened.
    const bool refreshOnce = w.isEntry() && kind == ListKind::Units && page == 0;
    QList<QTreeWidgetItem *> rows;
    for (int i = 0; i < lv->topLevelItemCount(); ++i) {
        if (lv->topLevelItem(i)->isSelected())
            rows << lv->topLevelItem(i);
    }
    const QPointer<ProjectWindow> window(&w);
    for (QTreeWidgetItem *row : rows) {
        const std::optional<QStringList> values = runDialog(w, kind, row);
        if (!window)
            return;
        if (!values)
            continue;
        for (int c = 0; c < values->size(); ++c)
            row->setText(c + 1, values->at(c));
        if (!refreshOnce)
            refresh(w, kind, page);
    }
    if (refreshOnce)
        refresh(w, kind, page);
}

void deleteListRows(ProjectWindow &w, ListKind kind, int page)
{
    QTreeWidget *lv = listView(w, kind, page);
    if (!lv)
        return;
    // The rows highlighted when the command starts, and only those: removing
    // a row moves the list's current row, which may highlight the next one.
    QList<int> highlighted;
    for (int i = 0; i < lv->topLevelItemCount(); ++i) {
        if (lv->topLevelItem(i)->isSelected())
            highlighted.prepend(i);
    }
    const bool wasBlocked = lv->blockSignals(true);
    for (int i : highlighted)
        delete lv->takeTopLevelItem(i);
    lv->clearSelection();
    lv->blockSignals(wasBlocked);
    renumber(lv);
    refresh(w, kind, page);
}

void MoveListRow(QTreeWidget *lv, MoveDirection direction, bool reselect)
{
    if (!lv)
        return;
    QTreeWidgetItem *row = selectedRow(lv);
    if (!row)
        return;
    const int n = lv->topLevelItemCount();
    const int i = lv->indexOfTopLevelItem(row);
    int target = 0;
    switch (direction) {
    case MoveDirection::Up:
        if (i == 0)
            return;
        target = i - 1;
        break;
    case MoveDirection::Down:
        if (i == n - 1)
            return;
        target = i + 1;
        break;
    case MoveDirection::Top:
        target = 0;
        break;
    case MoveDirection::Bottom:
        target = n - 1;
        break;
    }
    QStringList texts;
    for (int c = 0; c < lv->columnCount(); ++c)
        texts << row->text(c);
    // The rows that stay keep their highlight; the moved row is a new row.
    QList<QTreeWidgetItem *> kept;
    for (int k = 0; k < n; ++k)
        if (QTreeWidgetItem *other = lv->topLevelItem(k); other != row && other->isSelected())
            kept << other;
    const bool wasBlocked = lv->blockSignals(true);
    delete lv->takeTopLevelItem(i);
    auto *moved = new QTreeWidgetItem(texts);
    lv->insertTopLevelItem(target, moved);
    // Taking the current row out may have moved the current row, and with it
    // the highlight, to another one: the highlight is put back as it was.
    lv->clearSelection();
    for (QTreeWidgetItem *other : kept)
        other->setSelected(true);
    lv->blockSignals(wasBlocked);
    // Every row is numbered by its place, whatever numbers it carried.
    renumber(lv);
    if (reselect) {
        lv->selectionModel()->setCurrentIndex(lv->indexFromItem(moved), QItemSelectionModel::NoUpdate);
        moved->setSelected(true);
        lv->setFocus(Qt::OtherFocusReason);
    }
}

void menuMove(ProjectWindow &w, ListKind kind, MoveDirection direction)
{
    int page = 1;
    if (kind != ListKind::Ipr) {
        const QString type = w.Combo4->currentText();
        if (type == S("应用技术"))
            page = 1;
        else if (type == S("基础理论") || type == S("软科学"))
            page = 0;
        else
            return;
    }
    MoveListRow(listView(w, kind, page), direction, false);
}

QString NameListText(const QTreeWidget *lv)
{
    QStringList names;
    for (int i = 0; lv && i < lv->topLevelItemCount(); ++i)
        names << lv->topLevelItem(i)->text(1);
    return names.join(S("、"));
}

namespace {
// A box the program derives from the lists follows its length rule.
void derive(QLineEdit *box, const QString &text)
{
    box->setText(text);
    applyLengthRule(box);
}
} // namespace

void FillUnitNames(ProjectWindow &w, int page)
{
    const QString names = NameListText(listView(w, ListKind::Units, page));
    derive(w.Text9, names);
    // The hidden copy: Text2 in the entry window, Text19 in the edit window.
    setBox(w, w.isEntry() ? "Text2" : "Text19", names);
}

void FillUnitAddress(ProjectWindow &w, int page) { derive(w.Text5, firstUnitColumn(w, page, 2)); }
void FillUnitContact(ProjectWindow &w, int page) { derive(w.Text6, firstUnitColumn(w, page, 4)); }
void FillUnitPhone(ProjectWindow &w, int page) { derive(w.Text7, firstUnitColumn(w, page, 5)); }

void FillMemberNames(ProjectWindow &w, int page)
{
    derive(w.Text10, NameListText(listView(w, ListKind::Persons, page)));
}

void attachListCommands(ProjectWindow &w)
{
    auto button = [&w](const QString &name, std::function<void()> action) {
        if (auto *b = qobject_cast<QAbstractButton *>(w.control(name)))
            QObject::connect(b, &QAbstractButton::clicked, &w, std::move(action));
    };
    struct Commands {
        ListKind kind;
        int page;
        const char *add, *edit, *del;
    };
    const Commands commands[] = {
        {ListKind::Units, 0, "cmdAddCom", "cmdEditCom", "cmdDelCom"},
        {ListKind::Units, 1, "cmd2AddCom", "cmd2EditCom", "cmd2DelCom"},
        {ListKind::Persons, 0, "cmdAddMem", "cmdEditMem", "cmdDelMem"},
        {ListKind::Persons, 1, "cmd2AddMem", "cmd2EditMem", "cmd2DelMem"},
        {ListKind::Ipr, 1, "cmdAddZhishichanquanqingkuang", "cmdEditZhishichanquanqingkuang",
         "cmdDelZhishichanquanqingkuang"},
    };
    for (const Commands &c : commands) {
        const ListKind kind = c.kind;
        const int page = c.page;
        button(QString::fromLatin1(c.add), [&w, kind, page] { addListRow(w, kind, page); });
        button(QString::fromLatin1(c.edit), [&w, kind, page] { editListRows(w, kind, page); });
        button(QString::fromLatin1(c.del), [&w, kind, page] { deleteListRows(w, kind, page); });
    }

    // The up / down buttons: index 0 units, 1 persons, 2 (tab 2) IP items.
    const ListKind byIndex[3] = {ListKind::Units, ListKind::Persons, ListKind::Ipr};
    for (int page = 0; page < 2; ++page) {
        const QString prefix = page == 0 ? QStringLiteral("cmd") : QStringLiteral("cmd2");
        for (int index = 0; index < (page == 0 ? 2 : 3); ++index) {
            QTreeWidget *lv = listView(w, byIndex[index], page);
            button(prefix + QStringLiteral("up_%1").arg(index), [lv] { MoveListRow(lv, MoveDirection::Up, true); });
            button(prefix + QStringLiteral("down_%1").arg(index),
                   [lv] { MoveListRow(lv, MoveDirection::Down, true); });
        }
    }

    QMenu *menus[3] = {makeMenu(w, ListKind::Units, 1), makeMenu(w, ListKind::Persons, 2),
                       makeMenu(w, ListKind::Ipr, 3)};
    const QAbstractItemView::SelectionMode mode =
        w.isEntry() ? QAbstractItemView::SingleSelection : QAbstractItemView::ExtendedSelection;
    for (int k = 0; k < 3; ++k) {
        const ListKind kind = byIndex[k];
        for (int page = 0; page < 2; ++page) {
            QTreeWidget *lv = listView(w, kind, page);
            if (!lv)
                continue;
            lv->setSelectionMode(mode);
            lv->setSelectionBehavior(QAbstractItemView::SelectRows);
            ui::pickNoRowOnFocus(lv);
            new ListMouse(lv->viewport(), [&w, kind, page] { editListRows(w, kind, page); }, menus[k]);
            if (kind != ListKind::Ipr)
                ui::onLostFocus(lv, [&w, kind, page] { refresh(w, kind, page); });
        }
    }
}

} // namespace qolva::project_form

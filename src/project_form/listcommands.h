#pragma once
// The list commands of the project windows: adding, editing and deleting the
// rows of the unit, person and intellectual-property lists through their
// dialogs, moving rows by the "↑" / "↓" buttons and the popup menus, and the
// basic-page boxes derived from the unit and person lists.
//
// A row's first column is its order number; every command leaves the rows
// numbered 1..n from the top, except that an add gives the new row the
// largest number plus one, so the numbers read from a stored project stay
// as they are until the next delete or move.

#include <QString>

class QTreeWidget;

namespace qolva::project_form {

class ProjectWindow;

enum class ListKind { Units, Persons, Ipr };
enum class MoveDirection { Up, Down, Top, Bottom };

// Connects the window's list buttons, the lists' double click, right-button
// release and focus loss, and creates the popup menus menu_updown1 (units),
// menu_updown2 (persons) and menu_updown3 (IP items), whose actions are
// named menu_top1, menu_up1, menu_down1, menu_bottom1, ...
void attachListCommands(ProjectWindow &w);

// The list of a kind on a page (0 tab 1, 1 tab 2; the IP list has page 1 only).
QTreeWidget *listView(const ProjectWindow &w, ListKind kind, int page);

// "添加", "编辑", "删除" of a list.
void addListRow(ProjectWindow &w, ListKind kind, int page);
void editListRows(ProjectWindow &w, ListKind kind, int page);
void deleteListRows(ProjectWindow &w, ListKind kind, int page);

// Moves the list's selected row; with reselect the moved row is selected and
// the list takes the focus. Afterwards the rows are numbered 1..n.
void MoveListRow(QTreeWidget *lv, MoveDirection direction, bool reselect);
// A popup-menu move: units and persons act on the list of the page of the
// project's type (Combo4); no type, no move.
void menuMove(ProjectWindow &w, ListKind kind, MoveDirection direction);

// Names of column 1 of every row, in list order, joined by "、".
QString NameListText(const QTreeWidget *lv);
void FillUnitNames(ProjectWindow &w, int page);
void FillUnitAddress(ProjectWindow &w, int page);
void FillUnitContact(ProjectWindow &w, int page);
void FillUnitPhone(ProjectWindow &w, int page);
void FillMemberNames(ProjectWindow &w, int page);

} // namespace qolva::project_form

#pragma once
// Lists that show what the user highlighted and nothing else. When a list
// without a current row gets the focus, Qt makes its first row current
// although nothing looks selected, and a command that read the current row
// would act on a row nobody chose.

class QAbstractItemView;
class QListWidget;

namespace qolva::ui {

// The list picks no row when it gets the focus (by Tab, window activation or
// any other way); the user's click or arrow key still does.
void pickNoRowOnFocus(QAbstractItemView *view);

// The highlighted row of a single-selection list: its current row when that
// is highlighted, else the first highlighted row; -1 when none is.
int highlightedRow(const QListWidget *list);

} // namespace qolva::ui

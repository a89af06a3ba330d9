#pragma once
// A "locked" choice list: the user cannot change its choice (mouse, wheel,
// keys, popup), while code still can. The list stays enabled and readable,
// unlike setEnabled(false).

class QComboBox;

namespace qolva::ui {

void setLocked(QComboBox *box, bool locked);
bool isLocked(const QComboBox *box);

} // namespace qolva::ui

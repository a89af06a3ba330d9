#pragma once
// Sizes given in twips (1/1440 inch) converted to device-independent pixels.

class QWidget;

namespace qolva::ui {

// twips * logicalDpi / 1440, horizontally or vertically, for the screen of w
// (the primary screen when w is null).
int twipsX(int twips, const QWidget *w = nullptr);
int twipsY(int twips, const QWidget *w = nullptr);

} // namespace qolva::ui

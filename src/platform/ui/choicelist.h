#pragma once
// Choice lists behave as the registration forms expect: adding or removing
// entries runs no handler and leaves the list's choice as it was (a list
// without a choice stays without one); setting the choice by code runs the
// handler at once, as a choice by the user does.

#include <QStringList>

class QComboBox;

namespace qolva::ui {

// Appends entries without running a handler; the chosen entry (or none) stays.
void appendItems(QComboBox *box, const QStringList &items);
// Replaces all entries; the list is left without a choice. Runs no handler.
void setItems(QComboBox *box, const QStringList &items);
// Removes all entries, leaving no choice. Runs no handler.
void clearItems(QComboBox *box);
// Chooses the entry with exactly this text (none when absent) and runs the
// handler when the choice changes.
void chooseText(QComboBox *box, const QString &text);

} // namespace qolva::ui

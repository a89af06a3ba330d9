#pragma once
// Export of one registration year of the history database into a new
// exchange file, and its window.

#include "exchange/yearchooser.h"

#include <QString>
#include <QStringList>

namespace qolva::exchange {

// Writes every row of the seven tables whose own DJ_RQ is year into a new
// exchange file at target. Throws DbError; the target is then unchanged.
void exportHistoryYear(const QString &historyDb, const QString &year, const QString &target);

// The year chooser of the export.
class frm_lnndbf : public YearChooserWindow {
    Q_OBJECT
public:
    explicit frm_lnndbf(QWidget *owner);

    void Combo1_Click();
    void Command1_Click();
};

// Opens the window (once) and disables the owner.
frm_lnndbf *openHistoryYearExport(QWidget *owner);

} // namespace qolva::exchange

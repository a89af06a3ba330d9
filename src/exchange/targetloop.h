#pragma once
// Choosing the file a job writes: the save dialog, the refusal of the
// program's own files and the overwrite question, asked again until the user
// names an acceptable target or cancels.

#include "exchange/jobrecord.h"
#include "platform/ui/messagebox.h"

#include <QString>

class QWidget;

namespace qolva::exchange {

struct TargetDialog {
    QString title;          // the dialog's title
    QString proposed;       // the proposed file (folder and name)
    QString filter;         // entries in Qt's form, separated by ";;"
    QString selectedFilter; // the entry chosen at opening (empty: the first)
    // The overwrite question reads overwritePrefix + path + overwriteSuffix.
    QString overwritePrefix = QStringLiteral("文件“");
    QString overwriteSuffix = QStringLiteral("”已经存在，是否覆盖");
    QString overwriteTitle = ui::kInfoTitle;
};

// The four entries of the exchange-file dialogs, "data files (*.mdb)" the
// one chosen at opening, and "temp.mdb" in the home folder proposed.
TargetDialog exchangeFileDialog();

// Shows the dialog until the user cancels (empty result) or chooses a file
// that is none of the program's own and, when it exists, answers Yes to the
// overwrite question. Nothing is deleted: the caller replaces the file only
// when the new one is complete.
QString chooseExportTarget(const TargetDialog &dialog, QWidget *parent = nullptr);

// While it lives, the program folder records the target a job is writing,
// so that the start after a kill can settle what the replacement left beside
// the target (settleInterruptedTarget). The record goes when it ends.
class TargetInWriting {
public:
    explicit TargetInWriting(const QString &target);

private:
    JobRecord m_record;
};

// For the start, by the process holding the program folder: the target that
// a killed job was writing gets back the file it had when the kill came as
// the new file took its place, and the new file and its journal, which the
// job left beside it in its own spelling (db::replaceWholeFile's, or
// db::replaceFile's for a file of another kind), go. Nothing else is touched.
// The record goes last, once nothing of the replacement is left, so that a
// start killed on the way settles the target again.
// Runs before the program's own files are settled, so that the rollback of
// a write across one of them and the new file leaves no super-journal.
void settleInterruptedTarget();

} // namespace qolva::exchange

// Stand-ins for the saving, loading, printing and summary-document modules
// until they are built: the windows call them as they will call the real
// ones. Saving and printing tell the user that the function is not there yet.
#include "project_form/services.h"

#include "platform/ui/messagebox.h"

namespace qolva::project_form {

void previewEditWindow(ProjectWindow &) { ui::info(QStringLiteral("打印功能尚未提供。")); }

void EditNewSummary() {}
void EditStoredSummary(const QString &, const QString &) {}
void SaveSummary(const QString &, const QString &) {}
void CloseSummaryOnUnload(const QString &, const QString &) {}
void DiscardSummaryOnUnload() {}

} // namespace qolva::project_form

// Stand-in until the summary table and the custom report are built: the
// result lists' buttons reach these functions and say so.
#include "main/resultlisthooks.h"

#include "platform/ui/messagebox.h"

namespace qolva {

void showResultSummaryTable(bool, QWidget *) { ui::info(QStringLiteral("该功能尚未提供。")); }

void showCustomReport(QWidget *) { ui::info(QStringLiteral("该功能尚未提供。")); }

} // namespace qolva

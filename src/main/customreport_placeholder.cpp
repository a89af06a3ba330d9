// Stand-in until the custom report is built: the result lists' custom report
// buttons reach this function and say so.
#include "main/resultlisthooks.h"

#include "platform/ui/messagebox.h"

namespace qolva {

void showCustomReport(QWidget *) { ui::info(QStringLiteral("该功能尚未提供。")); }

} // namespace qolva

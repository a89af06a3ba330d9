// Stand-in until the project windows are built: the record commands reach
// these functions and are told that the window is not available yet.
#include "project_form/projectwindows.h"

#include "platform/ui/messagebox.h"

namespace qolva::project_form {

void showEntryWindow(const QString &type, bool shown)
{
    if (!shown)
        return;
    ui::info(QStringLiteral("项目录入窗口尚未提供（成果类型：%1）。").arg(type));
}

void showEditWindow(EditOpener)
{
    ui::info(QStringLiteral("项目编辑窗口尚未提供。"));
}

bool entryWindowOpen() { return false; }
bool editWindowOpen() { return false; }
bool closeProjectWindows() { return true; }

} // namespace qolva::project_form

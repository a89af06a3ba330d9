// Stand-ins for the saving, loading and printing modules
// until they are built: the windows call them as they will call the real
// ones. Saving and printing tell the user that the function is not there yet.
#include "project_form/services.h"

#include "platform/ui/messagebox.h"

namespace qolva::project_form {

namespace {
SaveResult notYet()
{
    ui::info(QStringLiteral("保存功能尚未提供，项目未保存。"));
    return SaveResult::Refused;
}
} // namespace

SaveResult saveEntry(ProjectWindow &) { return notYet(); }
SaveResult saveEdit(ProjectWindow &) { return notYet(); }
SaveResult saveCopy(ProjectWindow &) { return notYet(); }

void previewEditWindow(ProjectWindow &) { ui::info(QStringLiteral("打印功能尚未提供。")); }

void loadStoredProject(ProjectWindow &) {}

} // namespace qolva::project_form

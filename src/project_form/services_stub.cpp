// Stand-in for the printing module until it is built: the edit window's
// preview tells the user that the function is not there yet.
#include "project_form/services.h"

#include "platform/ui/messagebox.h"

namespace qolva::project_form {

void previewEditWindow(ProjectWindow &) { ui::info(QStringLiteral("打印功能尚未提供。")); }

} // namespace qolva::project_form

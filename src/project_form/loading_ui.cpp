// The edit window's load of a stored project, and the check before the
// window opens that the project is still there.
#include "project_form/services.h"

#include "app/datafiles.h"
#include "app/globals.h"
#include "app/projectlist.h"
#include "platform/db/database.h"
#include "platform/ui/messagebox.h"
#include "project_form/binding.h"
#include "project_form/loader.h"
#include "project_form/projectwindow.h"

namespace qolva::project_form {

namespace {

// The year that completes the key: in the earlier-years view a project can be
// stored for several years, and the row chosen names one.
std::optional<QString> yearOfView(EditOpener opener)
{
    if (opener == EditOpener::EarlierYearResults && !gSelYear.isEmpty())
        return gSelYear;
    return std::nullopt;
}

ProjectKey selectedKey() { return {gSelName, gSelUnit}; }

} // namespace

bool editedProjectStored(EditOpener opener)
{
    try {
        db::Connection c(GetConnString(), db::OpenFlags::ReadOnly);
        QString sql = QStringLiteral("SELECT count(*) FROM JCSJB WHERE MC_XMZ=? AND MC_DW=?");
        QVariantList binds{gSelName, gSelUnit};
        if (const auto year = yearOfView(opener)) {
            sql += QStringLiteral(" AND DJ_RQ=?");
            binds << *year;
        }
        if (c.scalar(sql, binds).toInt() > 0)
            return true;
    } catch (const db::DbError &e) {
        ui::error(e.message());
        return false;
    }
    ui::msgBox(kProjectMissingText, ui::kInfoTitle, ui::Icon::Information);
    if (ProjectListView *list = mainProjectList()) {
        try {
            FillProjectList(list);
        } catch (const db::DbError &e) {
            ui::error(e.message());
        }
    }
    return false;
}

void loadStoredProject(ProjectWindow &window)
{
    std::optional<ProjectRecord> record;
    try {
        record = loadProject(GetConnString(), selectedKey(), yearOfView(editWindowOpener()));
    } catch (const db::DbError &e) {
        ui::error(e.message());
        window.close();
        return;
    }
    // Nothing stored under the key: the window stays as its start left it
    // (the openers check the key before they open it).
    if (!record)
        return;
    gEditYear = applyRecord(window, *record, gSelName);
}

} // namespace qolva::project_form

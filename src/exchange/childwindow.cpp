#include "exchange/childwindow.h"

#include "app/projectlist.h"
#include "platform/db/database.h"
#include "platform/ui/messagebox.h"

#include <QWidget>

namespace qolva::exchange {

void showOverOwner(QWidget *window, QWidget *owner)
{
    window->show();
    if (owner)
        owner->setEnabled(false);
}

void releaseOwner(QWidget *owner)
{
    if (owner) {
        owner->setEnabled(true);
        owner->show();
        owner->activateWindow();
    }
}

void refillMainList()
{
    if (ProjectListView *list = mainProjectList()) {
        try {
            FillProjectList(list);
        } catch (const db::DbError &e) {
            ui::error(e.message());
        }
    }
}

} // namespace qolva::exchange

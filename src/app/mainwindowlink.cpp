#include "app/mainwindowlink.h"

#include "app/projectlist.h"

#include <QPointer>
#include <QWidget>

namespace qolva {

namespace {

QPointer<QWidget> g_mainWindow;

} // namespace

void setMainWindowLink(QWidget *mainWindow) { g_mainWindow = mainWindow; }

bool mainWindowOpen() { return !g_mainWindow.isNull(); }

QWidget *mainWindowWidget() { return g_mainWindow.data(); }

void disableMainWindow()
{
    if (g_mainWindow)
        g_mainWindow->setEnabled(false);
}

void enableMainWindow(bool show)
{
    if (!g_mainWindow)
        return;
    g_mainWindow->setEnabled(true);
    if (show)
        g_mainWindow->show();
}

void focusMainList()
{
    if (!g_mainWindow)
        return;
    if (ProjectListView *list = mainProjectList())
        list->setFocus(Qt::OtherFocusReason);
}

} // namespace qolva

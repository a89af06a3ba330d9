#include "exchange/yearchooser.h"

#include "app/globals.h"
#include "exchange/childwindow.h"
#include "platform/ui/placement.h"
#include "platform/ui/twips.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>

namespace qolva::exchange {

YearChooserWindow::YearChooserWindow(const char *objectName, const QString &prompt, QWidget *owner)
    : QWidget(nullptr), m_owner(owner)
{
    setObjectName(QString::fromLatin1(objectName));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(gAppTitle);
    ui::openCentred(this, 4800, 2400, owner);
    Label1 = ui::newControl<QLabel>(this, "Label1", 360, 240, 4000, 300);
    Label1->setText(prompt);
    Combo1 = ui::newControl<QComboBox>(this, "Combo1", 360, 660, 4000, 300);
    Combo1->setEditable(false);
    Command1 = ui::newControl<QPushButton>(this, "Command1", 720, 1320, 1200, 400);
    Command1->setText(QStringLiteral("确定"));
    Command2 = ui::newControl<QPushButton>(this, "Command2", 2640, 1320, 1200, 400);
    Command2->setText(QStringLiteral("取消"));
    connect(Command2, &QPushButton::clicked, this, &QWidget::close);
    if (m_owner)
        m_owner->setEnabled(false);
}

void YearChooserWindow::closeEvent(QCloseEvent *e)
{
    releaseOwner(m_owner);
    e->accept();
}

} // namespace qolva::exchange

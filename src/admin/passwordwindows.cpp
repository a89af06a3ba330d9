#include "admin/passwordwindows.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <stdexcept>

#include "admin/adminpassword.h"
#include "app/globals.h"
#include "exchange/targetloop.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/placement.h"
#include "platform/ui/twips.h"

namespace qolva::admin {

namespace {

const QString kWrongTitle = QStringLiteral("密码错误");
const QString kErrorTitle = QStringLiteral("错误");

void runOrNotice(const std::function<void()> &hook)
{
    if (hook)
        hook();
    else
        ui::info(QStringLiteral("该功能尚未提供。"));
}

QLineEdit *passwordBox(QWidget *parent, const char *name, int left, int top)
{
    auto *box = ui::newControl<QLineEdit>(parent, name, left, top, 2400, 330);
    box->setEchoMode(QLineEdit::Password);
    return box;
}

} // namespace

frm_admin *openAdminLogin(QWidget *owner, int flag)
{
    auto *w = new frm_admin(owner);
    w->flag = flag;
    w->show();
    if (owner)
        owner->setEnabled(false);
    return w;
}

frm_admin::frm_admin(QWidget *owner) : QWidget(nullptr), m_owner(owner)
{
    setObjectName(QStringLiteral("frm_admin"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("管理员"));
    ui::openCentred(this, 4200, 2000, owner);
    Label1 = ui::newControl<QLabel>(this, "Label1", 240, 240, 3600, 300);
    Label1->setText(QStringLiteral("请输入管理员密码"));
    txtPassword = passwordBox(this, "txtPassword", 240, 640);
    txtPassword->resize(ui::twipsX(3600, this), txtPassword->height());
    Command1 = ui::newControl<QPushButton>(this, "Command1", 600, 1200, 1200, 400);
    Command1->setText(QStringLiteral("确  定"));
    Command2 = ui::newControl<QPushButton>(this, "Command2", 2280, 1200, 1200, 400);
    Command2->setText(QStringLiteral("取  消"));
    connect(Command1, &QPushButton::clicked, this, &frm_admin::Command1_Click);
    connect(txtPassword, &QLineEdit::returnPressed, this, &frm_admin::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &QWidget::close);
    LoadFiles = AdminPasswordFile();
}

void frm_admin::Command1_Click()
{
    if (!QFileInfo::exists(LoadFiles)) {
        ui::info(kPasswordMissingText, kErrorTitle);
        return;
    }
    bool right = false;
    try {
        right = checkPassword(LoadFiles, txtPassword->text());
    } catch (const std::exception &e) {
        ui::error(QString::fromUtf8(e.what()), kErrorTitle);
        return;
    }
    if (!right) {
        ui::warn(QStringLiteral("你输入密码错误,请重新输入！"), kWrongTitle);
        txtPassword->clear();
        txtPassword->setFocus();
        return;
    }
    txtPassword->clear();
    QPointer<QWidget> owner = m_owner;
    if (flag == 1) {
        hide();
        if (owner)
            owner->show();
        runOrNotice(gExportCodeLibrary);
        close();
        return;
    }
    close();
    if (gOpenCodeMaintenance) {
        if (owner)
            owner->setEnabled(false);
        gOpenCodeMaintenance();
    } else {
        runOrNotice(gOpenCodeMaintenance);
    }
}

void frm_admin::closeEvent(QCloseEvent *e)
{
    if (m_owner) {
        m_owner->show();
        m_owner->setEnabled(true);
        ui::returnTo(m_owner, this);
    }
    e->accept();
}

frm_xgmm *openChangePassword(QWidget *owner)
{
    auto *w = new frm_xgmm(owner);
    w->show();
    if (owner)
        owner->setEnabled(false);
    return w;
}

frm_xgmm::frm_xgmm(QWidget *owner) : QWidget(nullptr), m_owner(owner)
{
    setObjectName(QStringLiteral("frm_xgmm"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("修改密码"));
    ui::openCentred(this, 4600, 2800, owner);
    const char *labels[] = {"输入旧密码：", "输入新密码：", "确认新密码："};
    for (int i = 0; i < 3; ++i)
        ui::newControl<QLabel>(this, "", 240, 300 + i * 480, 1500, 300)->setText(QString::fromUtf8(labels[i]));
    Text1 = passwordBox(this, "Text1", 1800, 260);
    Text2 = passwordBox(this, "Text2", 1800, 740);
    Text3 = passwordBox(this, "Text3", 1800, 1220);
    Command1 = ui::newControl<QPushButton>(this, "Command1", 700, 1900, 1200, 400);
    Command1->setText(QStringLiteral("确  认"));
    Command2 = ui::newControl<QPushButton>(this, "Command2", 2500, 1900, 1200, 400);
    Command2->setText(QStringLiteral("放  弃"));
    connect(Command1, &QPushButton::clicked, this, &frm_xgmm::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &QWidget::close);
}

void frm_xgmm::Command1_Click()
{
    const QString file = AdminPasswordFile();
    if (Text2->text() != Text3->text()) {
        ui::info(QStringLiteral("两次输入的密码不匹配，请重新输入密码！"), kErrorTitle);
        Text2->clear();
        Text3->clear();
        Text2->setFocus();
        return;
    }
    try {
        if (!QFileInfo::exists(file)) {
            ui::info(kPasswordMissingText, kErrorTitle);
            return;
        }
        if (!checkPassword(file, Text1->text())) {
            ui::warn(QStringLiteral("你输入旧密码错误,请重新输入！"), kWrongTitle);
            Text1->clear();
            Text1->setFocus();
            return;
        }
        // Recorded while it is written: the start after a kill removes the
        // temporary file.
        const exchange::TargetInWriting writing(file);
        storePassword(file, Text2->text());
    } catch (const std::exception &e) {
        ui::error(QString::fromUtf8(e.what()), kErrorTitle);
        return;
    }
    Text1->clear();
    Text2->clear();
    Text3->clear();
    ui::info(QStringLiteral("修改密码成功！"), QStringLiteral("完成"));
    close();
}

void frm_xgmm::closeEvent(QCloseEvent *e)
{
    if (m_owner) {
        m_owner->setEnabled(true);
        m_owner->show();
        ui::returnTo(m_owner, this);
    }
    e->accept();
}

} // namespace qolva::admin

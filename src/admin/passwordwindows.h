#pragma once
// The administrator login and the change-password window.

#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace qolva::admin {

// What a successful login opens; an unset hook tells the user the function
// is not available yet.
inline std::function<void()> gOpenCodeMaintenance; // the code-maintenance window
inline std::function<void()> gExportCodeLibrary;   // the code-library export

class frm_admin : public QWidget {
    Q_OBJECT
public:
    // owner: the main window, disabled while the login is open.
    explicit frm_admin(QWidget *owner);

    int flag = 0;     // 0 code maintenance, 1 code-library export
    QString LoadFiles; // the password file
    QLabel *Label1 = nullptr;
    QLineEdit *txtPassword = nullptr;
    QPushButton *Command1 = nullptr;
    QPushButton *Command2 = nullptr;

    void Command1_Click();

protected:
    void closeEvent(QCloseEvent *e) override;

private:
    QPointer<QWidget> m_owner;
};

// Opens the login (flag 0 maintenance, 1 export) and disables owner.
frm_admin *openAdminLogin(QWidget *owner, int flag);

class frm_xgmm : public QWidget {
    Q_OBJECT
public:
    // owner: the code-maintenance window, disabled while this one is open.
    explicit frm_xgmm(QWidget *owner);

    QLineEdit *Text1 = nullptr; // old password
    QLineEdit *Text2 = nullptr; // new password
    QLineEdit *Text3 = nullptr; // new password again
    QPushButton *Command1 = nullptr;
    QPushButton *Command2 = nullptr;

    void Command1_Click();

protected:
    void closeEvent(QCloseEvent *e) override;

private:
    QPointer<QWidget> m_owner;
};

frm_xgmm *openChangePassword(QWidget *owner);

} // namespace qolva::admin

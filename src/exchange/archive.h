#pragma once
// Archiving the current year into the history database: the command and the
// year window frm_gdnd.

#include <QPointer>
#include <QWidget>

class QComboBox;
class QLabel;
class QPushButton;

namespace qolva::exchange {

class frm_gdnd : public QWidget {
    Q_OBJECT
public:
    // owner: the window disabled while this one is open.
    explicit frm_gdnd(QWidget *owner);

    QLabel *Label1 = nullptr;
    QComboBox *CmbDate = nullptr;    // editable: a year may be typed
    QPushButton *Command1 = nullptr; // 确定
    QPushButton *Command2 = nullptr; // 取消

    void Command1_Click();

protected:
    void closeEvent(QCloseEvent *e) override;

private:
    QPointer<QWidget> m_owner;
};

// The archive command: refuses an empty current-year database and an
// incomplete project (incompleteFlag receives the check's verdict), then
// opens the year window over the disabled owner.
void archiveCommand(QWidget *owner, bool &incompleteFlag);

// The open year window, if any.
frm_gdnd *archiveWindow();

} // namespace qolva::exchange

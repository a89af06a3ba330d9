#pragma once
// Loading a year from another file into the history database (frm_jzlnsj)
// and clearing a year from it (frm_sjqc).

#include <QPointer>
#include <QWidget>

class QComboBox;
class QLabel;
class QPushButton;

namespace qolva::exchange {

class frm_jzlnsj : public QWidget {
    Q_OBJECT
public:
    // years: the years found in the staging copy.
    frm_jzlnsj(QWidget *owner, const QStringList &years);

    QLabel *Label1 = nullptr;
    QComboBox *Combo1 = nullptr;     // pick-only
    QPushButton *dj_jzqd = nullptr;  // 确定
    QPushButton *dj_jzqx = nullptr;  // 取消

    void dj_jzqd_Click();

protected:
    void closeEvent(QCloseEvent *e) override;

private:
    QPointer<QWidget> m_owner;
};

// While it lives, the current database (gConnString) is the history database;
// afterwards it is the current-year database again, however the window goes.
class ConnStringSwitch {
public:
    ConnStringSwitch();
    ~ConnStringSwitch();
    ConnStringSwitch(const ConnStringSwitch &) = delete;
    ConnStringSwitch &operator=(const ConnStringSwitch &) = delete;
};

class frm_sjqc : public QWidget {
    Q_OBJECT
public:
    explicit frm_sjqc(QWidget *owner);

    QLabel *Label1 = nullptr;
    QComboBox *Combo1 = nullptr;       // pick-only
    QPushButton *dj_qcqdcmd = nullptr; // 确定
    QPushButton *dj_qcqxcmd = nullptr; // 取消

    void dj_qcqdcmd_Click();

protected:
    void closeEvent(QCloseEvent *e) override;

private:
    ConnStringSwitch m_switch;
    QPointer<QWidget> m_owner;
};

// The load command: chooses the file, copies it to the staging file, checks
// it and opens the year window over the disabled owner.
void loadYearCommand(QWidget *owner);
// The clear command: opens the clear window over the disabled owner.
void clearYearCommand(QWidget *owner);

frm_jzlnsj *loadYearWindow();
frm_sjqc *clearYearWindow();

} // namespace qolva::exchange

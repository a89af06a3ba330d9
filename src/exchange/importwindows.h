#pragma once
// The import windows: the duplicate list of the current-year import and the
// year chooser of the multi-year import. Each disables its owner (the main
// window) while it is open.

#include "exchange/yearchooser.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

class QFrame;
class QLabel;
class QPushButton;
class QTreeWidget;

namespace qolva::exchange {

// The import window: its load classifies the staged file and either appends
// it and closes, hands over to the year chooser, or lists the duplicates.
class frm_drxm : public QWidget {
    Q_OBJECT
public:
    explicit frm_drxm(QWidget *owner);

    QFrame *Frame2 = nullptr;
    QLabel *Label1 = nullptr;
    QTreeWidget *ListView1 = nullptr;
    QPushButton *dj_quanx = nullptr;   // 全选
    QPushButton *dr_qd = nullptr;      // 覆盖
    QPushButton *dr_quxiao = nullptr;  // 取消

    void Form_Load();
    void dj_quanx_Click();
    void dr_qd_Click();
    void ListView1_ColumnClick(int column);

protected:
    void closeEvent(QCloseEvent *e) override;

private:
    QPointer<QWidget> m_owner;
    bool m_listed = false; // the duplicates of a checked file are listed
    bool m_handedOver = false; // the year chooser works on from the chosen file's copy
};

// The year chooser of the multi-year import.
class frm_drndxz : public YearChooserWindow {
    Q_OBJECT
public:
    frm_drndxz(QWidget *owner, const QStringList &years);

    void Command1_Click();
};

// "数据导入": the open dialog, the staging copy, then the import window.
void runImportCommand(QWidget *owner);

} // namespace qolva::exchange

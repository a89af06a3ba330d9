#pragma once
// The query window: conditions on the main records composed one by one and
// run as one query, over the current-year database or, when opened for the
// earlier years, over the history database.

#include <QVector>
#include <QWidget>

#include "main/querycondition.h"

class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace qolva {

class frm_djcx : public QWidget {
    Q_OBJECT
public:
    explicit frm_djcx(QWidget *parent = nullptr);

    // The database the window queries: the history database in earlier-years
    // mode, the current-year database otherwise.
    bool earlierYears() const { return m_earlierYears; }
    QString database() const;

    // The conditions in the order added; item i belongs to line i of lstExpressions.
    const QVector<QueryCondition> &conditions() const { return m_conditions; }

    void RefreshOprsCombo(QComboBox *cb);

    QLabel *Label1 = nullptr;
    QRadioButton *Optdn = nullptr;
    QRadioButton *Optln = nullptr;
    QComboBox *Combo1 = nullptr;
    QComboBox *Combo2 = nullptr;
    QComboBox *Combo3 = nullptr;
    QLabel *lblExpCount = nullptr;
    QRadioButton *optAnd = nullptr;
    QRadioButton *optOr = nullptr;
    QPushButton *cmdAdd = nullptr;
    QListWidget *lstExpressions = nullptr;
    QListWidget *lstSource = nullptr;
    QPushButton *cmdCleanUp = nullptr;
    QPushButton *dj_cxqccmd = nullptr;
    QPushButton *CmdOK = nullptr;
    QPushButton *dj_cxqxcmd = nullptr;

protected:
    void closeEvent(QCloseEvent *e) override;

private:
    friend void showQueryWindow(bool earlierYears);
    void Form_Load();
    void Optdn_Click();
    void Optln_Click();
    void FillFieldCombo(QComboBox *cb);
    void Combo1_Click();
    void cmdAdd_Click();
    void dj_cxqccmd_Click();
    void cmdCleanUp_Click();
    void CmdOK_Click();
    void dj_cxqxcmd_Click();

    bool m_earlierYears = false;
    QVector<QueryCondition> m_conditions;
};

// Opens the query window: for the current year (the main window's "查询项目"
// and "查 询") or for the earlier years ("历年数据查重"). While it is open it
// replaces gListSql (kept in gLastSql) and, for the earlier years,
// gConnString; closing it puts both back and refills the main list.
void showQueryWindow(bool earlierYears);

// The open query window, or nullptr.
frm_djcx *queryWindow();

} // namespace qolva

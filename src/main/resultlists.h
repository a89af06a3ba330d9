#pragma once
// The two lists of the projects a query found: frm_dnll over the current-year
// database, frm_lsll over the history database. The query window fills one
// and shows it modally over itself.

#include <QWidget>

#include "exchange/earlieryearsexport.h"

class QLabel;
class QPushButton;

namespace qolva {

class ProjectListView;

class ResultListWindow : public QWidget {
    Q_OBJECT
public:
    ProjectListView *ListView1 = nullptr;

    // The count value label (frm_dnll.Label3, frm_lsll.Label1).
    virtual QLabel *countLabel() const = 0;

protected:
    explicit ResultListWindow(QWidget *parent);
    // Common load: caption, columns, list options.
    void Form_Load();
    // Puts the position (from 1) of the last highlighted row into gSelIndex
    // (unchanged when none is highlighted); gives the number highlighted.
    int noteHighlightedRows();
    // Puts the current row's project into gSelName / gSelUnit, open mode edit.
    // False when there is no current row.
    bool takeCurrentProject();
    void closeEvent(QCloseEvent *e) override;
    // Closes the list, then the query window.
    void exitBoth();
};

class frm_dnll : public ResultListWindow {
    Q_OBJECT
public:
    explicit frm_dnll(QWidget *parent = nullptr);
    QLabel *countLabel() const override { return Label3; }

    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    QLabel *Label3 = nullptr;
    QPushButton *dj_gdbbcmd = nullptr;
    QPushButton *dscbb = nullptr;
    QPushButton *dj_cxbjcmd = nullptr;
    QPushButton *dj_dncxbackcmd = nullptr;
    QPushButton *dj_dncxtcmd = nullptr;

private:
    void dj_cxbjcmd_Click();
    void ListView1_DblClick();
};

class frm_lsll : public ResultListWindow {
    Q_OBJECT
public:
    explicit frm_lsll(QWidget *parent = nullptr);
    QLabel *countLabel() const override { return Label1; }

    // How an export of Desfile1 ended.
    enum class ExportEnd {
        Written,   // the file is in place, every mark cleared with it
        Cancelled, // no file chosen: nothing written
        Failed,    // its failure told: nothing written
    };
    // Asks for the exchange file and writes the given projects into it,
    // clearing every mark (ticks included) in the same transaction.
    ExportEnd Desfile1(const QList<ProjectYearKey> &projects);

    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    QLabel *Label3 = nullptr;
    QPushButton *dj_lngdbbcmd = nullptr;
    QPushButton *lscbb = nullptr;
    QPushButton *Command3 = nullptr;
    QPushButton *dj_lnqxcmd = nullptr;
    QPushButton *dj_lnsxcmd = nullptr;
    QPushButton *dj_lntccmd = nullptr;
    QPushButton *dj_lnjscmd = nullptr;

protected:
    bool event(QEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    void ListView1_DblClick();
    void ListView1_ItemCheck(int row, bool checked);
    void Command3_Click();
    void dj_lnqxcmd_Click();
    void dj_lnsxcmd_Click();
};

// The open result lists, or nullptr.
frm_dnll *currentYearResultList();
frm_lsll *earlierYearResultList();

// Creates the result list of a mode (replacing one that is open), loaded but not shown.
ResultListWindow *createResultList(bool earlierYears);

} // namespace qolva

#pragma once
// The main window: the current-year project list, its type filter and count,
// the menu bar, the command buttons, the list's popup menu and the record
// commands.

#include <QMainWindow>

#include "app/globals.h"

class QComboBox;
class QFrame;
class QLabel;
class QMenu;
class QPushButton;

namespace qolva {

class ProjectListView;

class frm_zhu : public QMainWindow {
    Q_OBJECT
public:
    explicit frm_zhu(QWidget *parent = nullptr);
    ~frm_zhu() override;

    ProjectListView *ListView1 = nullptr;
    QLabel *Label4 = nullptr;   // number of rows of the list
    QLabel *Label5 = nullptr;   // progress text of the statistics commands
    QComboBox *Combo1 = nullptr;
    QLabel *StatusPanels[3] = {}; // StatusBar1: name, applying unit, year
    QMenu *dj_kjcd = nullptr;     // the list's popup menu

    // The input-check services, kept in the shared state.
    IllChar &illcha = gIllCha;
    CodeLimit &mCodeLimit = gCodeLimit;

    // Set by "选中全部项目"; read and reset by the exports.
    bool SelectAllFlag = false;
    // The completeness check's answer, for the export.
    bool IncompleteFlag = false;
    // The required-field check over the current-year database (the marked
    // projects, or every project); mus receives its result. Throws DbError.
    void mustest(bool &mus, bool allProjects);

    // Exchange files (exchange/).
    void dj_xmdc_Click();    // export the highlighted projects (menu)
    void dj_kjdc_Click();    // export the highlighted projects (popup)
    void dj_lnsjnd_Click();  // export one year of the history database
    void dr_dnsjk_Click();   // import an exchange file

    // Runs the window's load: scratch tables dropped, filter and list filled,
    // the marks of a job that did not end cleared, input-check services
    // loaded. Errors on the way are passed over. While another program
    // holds the current-year file, the list waits for it: it fills by itself
    // once the file can be read, and a hold that lasts is told once. The
    // input-check services wait so for the code database.
    void Form_Load();
    // The first list waits for another program that holds the file.
    bool firstListAwaited() const { return m_firstListAwaited; }
    // Lays the frames and the list out to the window's size.
    void Form_Activate();
    // The window itself took the focus: with an empty list, the commands that
    // need a project are disabled until a refill brings rows back.
    void Form_GotFocus();

    // Record commands.
    void dj_tjcmd_Click();   // add through the type chooser, window disabled
    void dj_xmtj_Click();    // add through the type chooser, window left enabled
    void dj_kjtj_Click();    // add in the entry window directly
    void dj_xgcmd_Click();   // edit (button)
    void dj_xmxg_Click();    // edit (menu)
    void dj_kjxg_Click();    // edit (popup)
    void ListView1_DblClick();
    void dj_tjfzcmd_Click(); // copy and add
    void dj_sccmd_Click();   // delete
    void dj_xmqx_Click();    // select all
    void dj_dcdsb_Click();   // export to the award databases
    void Command1_Click();   // registration numbers
    void dj_dmwh_Click();    // code maintenance, after the administrator login
    void dj_dcdm_Click();    // code-library export, after the administrator login
    void dj_drdm_Click();    // code-library import
    void dj_bz_Click();      // help
    void dj_tc_Click();      // exit
    void Combo1_Click();     // type filter chosen

    void dj_cxcmd_Click();   // query (button)
    void dj_cx_Click();      // query (menu)
    void dj_lnsjcx_Click();  // earlier-years query

    // Printing and reports (printcommands.cpp).
    void dj_xmdy_Click();    // blank registration form
    void dj_dyxmb_Click();   // registration form into a chosen file
    void dj_dyxm_Click();    // registration form, preview only (popup)
    void dj_tjxmhz_Click();  // summary table of every project
    void dj_djxmzg_Click();  // summary table of one competent department
    void qktj_Click();       // department statistics

    // The history database and the year's end (historycommands.cpp).
    void dj_sjgd_Click();    // archive the year
    void dj_csh_Click();     // initialise the current-year database
    void dr_lssjk_Click();   // load a year into the history database
    void qc_lnsjk_Click();   // clear a year of the history database
    void dj_lnsjqb_Click();  // back the history database up
    void dj_lnsjhf_Click();  // restore the history database

    void dj_qgb1_Click();    // blank national statistics form (printcommands.cpp)
    void kjbtongjibiao_Click(); // national statistics tables (printcommands.cpp)
    void dj_sbgj_Click();    // national statistics data file (printcommands.cpp)

protected:
    void changeEvent(QEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    // The file's reads of the first list; false when another program held
    // the file beyond the wait.
    bool loadFirstList();
    // The input-check services' reads of the code database; false when
    // another program held it beyond the wait.
    bool loadInputChecks();
    // Clears the export and numbering marks that the first list shows.
    void clearLeftoverMarks();
    void buildMenus();
    void exchangeExport(bool popup);
    void ListView1_ItemClick(int row);
    void clearStatusPanels();
    void editProject(bool quietWhenEmpty);
    // The row that edit and copy act on; sets gSelIndex as the highlight scan does.
    int scanForOne(const QString &severalText);
    void deleteInNarrowedList();
    // Reads the list at once for a command that lists (the filter), telling
    // a failure; after a job's outcome refillMainList() fills it.
    void refillList();
    void listFilled();
    void setProjectCommandsEnabled(bool on);
    int tw(int twips, bool vertical = false) const;

    QFrame *Frame1 = nullptr;
    QFrame *Frame2 = nullptr;
    bool m_exiting = false;
    bool m_projectCommandsDisabled = false;
    // The reads that wait for a file another program holds.
    bool m_firstListAwaited = false;
};

// The one main window, created on first access.
frm_zhu *mainWindow();
// False once the main window has been closed: the windows it opened then
// leave it alone.
bool mainWindowExists();

} // namespace qolva

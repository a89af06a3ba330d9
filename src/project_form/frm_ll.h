#pragma once
// The project browse window: the main record (JCSJB) of the project named by
// gSelName / gSelUnit, shown on one scrolled page with its description on a
// second tab. "保存" writes the record back under the key it was loaded with
// and closes; "另存" stores the values as a further main record and stays
// open; "退出" closes without saving. Detail records, lists and the summary
// document are not read or written here.

#include "project_form/record.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollBar;
class QTabWidget;

namespace qolva::project_form {

// The 43 columns of JCSJB that the browse window writes, in insert order.
const QStringList &browseColumns();

// The main record's values travel in a Fields of mainTable(); the two columns
// that the window only shows or never shows (DJ_RQXX, BZHU2) are not written.

// Rewrites the main record(s) stored under storedKey with the browse columns
// of main: the name and unit trimmed, tick boxes 1 or 0, every other text as
// it stands. When main carries another name or unit, the project's summary,
// detail and list rows move to it in the same transaction. Returns false,
// writing nothing, when no main record is stored under storedKey. Throws
// db::DbError.
bool updateBrowsedRecord(const QString &dbPath, const ProjectKey &storedKey, const Fields &main);
// Inserts the browse columns of main as a new main record, the values taken
// as the update takes them. Throws db::DbError.
void insertBrowsedRecord(const QString &dbPath, const Fields &main);

class frm_ll : public QWidget {
    Q_OBJECT
public:
    explicit frm_ll(QWidget *parent = nullptr);

    QFrame *Frame3 = nullptr;
    QLabel *Label30 = nullptr;
    QPushButton *Command1 = nullptr; // 保存
    QPushButton *Command4 = nullptr; // 另存
    QPushButton *Command2 = nullptr; // 打印
    QPushButton *Command3 = nullptr; // 退出
    QTabWidget *SSTab1 = nullptr;
    QFrame *Picture1 = nullptr;
    QFrame *Frame1 = nullptr;
    QScrollBar *VScroll1 = nullptr;
    QScrollBar *HScroll1 = nullptr;

    QLineEdit *Text1 = nullptr, *Text2 = nullptr, *Text3 = nullptr, *Text4 = nullptr, *Text5 = nullptr,
              *Text6 = nullptr, *Text7 = nullptr, *Text11 = nullptr, *Text12 = nullptr, *Text13 = nullptr,
              *Text14 = nullptr, *Text15 = nullptr, *Text16 = nullptr;
    QPlainTextEdit *Text9 = nullptr, *Text10 = nullptr, *text17 = nullptr;
    QComboBox *Combo1 = nullptr, *Combo2 = nullptr, *Combo3 = nullptr, *Combo4 = nullptr, *Combo5 = nullptr,
              *Combo6 = nullptr, *Combo7 = nullptr, *Combo8 = nullptr, *Combo9 = nullptr, *Combo11 = nullptr;
    QDateEdit *DTPicker1 = nullptr;
    QCheckBox *Check1[11] = {};
    QCheckBox *Check2[5] = {};

    // Fills the window from the database; false when no project is stored
    // under the selection. Throws db::DbError when the database cannot be read.
    bool Form_Load();
    // The reasons rule, each time the window becomes active.
    void Form_Activate();
    void Combo7_Click();
    void VScroll1_Change();
    void Command1_Click();
    void Command4_Click();
    void Command3_Click();

    // The controls' values for the two writers.
    Fields values() const;

protected:
    bool event(QEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    void build();
    QString m_yearTag; // DJ_RQ as loaded: both writers store it unchanged
};

// Shows the browse window for the project in gSelName / gSelUnit, loading it
// from the current database; an open window is brought to the front. When no
// project is stored under the selection the user is told and no window opens
// (null is returned).
frm_ll *showBrowseWindow();
// The open browse window, or null.
frm_ll *browseWindow();

} // namespace qolva::project_form

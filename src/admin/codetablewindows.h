#pragma once
// Code-table maintenance: the maintenance window with its table and code
// lists, and the windows that add and modify one entry.

#include "admin/codetables.h"

#include <QPointer>
#include <QWidget>

class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTreeWidget;

namespace qolva::admin {

class frm_dmwh : public QWidget {
    Q_OBJECT
public:
    // owner: the main window, kept disabled while this window is open.
    explicit frm_dmwh(QWidget *owner);

    QGroupBox *Frame1 = nullptr;
    QListWidget *List1 = nullptr;   // the maintainable tables
    QGroupBox *Frame2 = nullptr;
    QTreeWidget *ListView1 = nullptr; // the chosen table's entries
    QPushButton *cmmtj = nullptr;   // add
    QPushButton *cmmsc = nullptr;   // delete
    QPushButton *cmmxg = nullptr;   // modify
    QPushButton *Command1 = nullptr; // change password
    QPushButton *Command7 = nullptr; // exit

    // Refills the code list from the table chosen in List1. After a
    // change's outcome was told (afterOutcome), a file that another program
    // holds delays the list, which fills once the file is free, nothing told.
    void relist(bool afterOutcome = false);

    void List1_Click();
    void ListView1_ItemClick();
    void cmmtj_Click();
    void cmmxg_Click();
    void cmmsc_Click();

protected:
    void closeEvent(QCloseEvent *e) override;

private:
    // Shows the entries of the table at index, when it is still the chosen one.
    void showEntries(int index, const QList<CodeEntry> &entries);
    QPointer<QWidget> m_owner;
};

// Shows the maintenance window (one at a time); the owner stays disabled.
frm_dmwh *openCodeMaintenance(QWidget *owner);

// What the add and modify windows share: the boxes, the identifier rules
// and the way back to the maintenance window.
class CodeEntryWindow : public QWidget {
    Q_OBJECT
public:
    QLabel *Label1 = nullptr;     // the table's caption
    QLineEdit *txtCode = nullptr;
    QLineEdit *txtCon = nullptr;
    QLabel *Label4 = nullptr;     // "行业标识："
    QLineEdit *zmTxt = nullptr;   // industry identifier (departments)
    QPushButton *Command1 = nullptr; // confirm
    QPushButton *Command2 = nullptr; // cancel

protected:
    CodeEntryWindow(frm_dmwh *owner, const char *name, const QString &caption, int index,
                    const QString &tableCaption);
    void closeEvent(QCloseEvent *e) override;

    // Shows a refusal of the confirm (title "错误") and puts the focus into box.
    void refuse(const QString &text, QLineEdit *box, bool clear = false);
    // The confirm's content tests; true when the content may be stored.
    bool contentPasses(const QString &content);
    // True when the identifier is empty or three capitals; otherwise the
    // message and the focus back into the box.
    bool identifierPasses(const QString &title);
    // Closes the window, shows the success message, refills the owner's list.
    void finish(const QString &text);

    int m_index = 0;
    QPointer<frm_dmwh> m_owner;
};

class frm_dmtj : public CodeEntryWindow {
    Q_OBJECT
public:
    frm_dmtj(frm_dmwh *owner, int n, const QString &xgname, const QString &tablename);

    int n = 0;
    QString xgname;
    QString tablename;

    void Command1_Click();
    // The form test on leaving the code box; true when it passes.
    bool txtCode_LostFocus();
};

class frm_dmxg : public CodeEntryWindow {
    Q_OBJECT
public:
    frm_dmxg(frm_dmwh *owner, int n1, const QString &xgname1, const QString &tablename1, const QString &cod,
             const QString &con, const QString &zm);

    int n1 = 0;
    QString xgname1;
    QString tablename1;
    QString cod;
    QString con;
    QString zm;
    QString oldContent; // con as loaded, for renaming the stored projects

    void Command1_Click();
};

} // namespace qolva::admin

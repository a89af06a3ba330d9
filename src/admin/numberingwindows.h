#pragma once
// The windows of registration numbering: the competent-department chooser,
// the numbering list and the two issue windows.

#include <QPointer>
#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace qolva {
class ProjectListView;
}

namespace qolva::admin {

class frm_djhview;

class frm_zgbmxz : public QWidget {
    Q_OBJECT
public:
    // owner: the window disabled while the chooser is open.
    explicit frm_zgbmxz(QWidget *owner);

    QLabel *Label1 = nullptr;
    QComboBox *zgbmcom = nullptr;
    QLabel *Label2 = nullptr;
    QPushButton *dj_fdjhqdcmd = nullptr;
    QPushButton *dj_fdjhqxcmd = nullptr;
    QPushButton *dj_zgbmqdcmd = nullptr;
    QPushButton *dj_zgbmqxcmd = nullptr;

    void dj_fdjhqdcmd_Click();
    void dj_fdjhqxcmd_Click();
    frm_djhview *numberingList() const { return m_list; }

protected:
    void closeEvent(QCloseEvent *e) override;

private:
    QPointer<QWidget> m_owner;
    QPointer<frm_djhview> m_list;
};

class frm_djhview : public QWidget {
    Q_OBJECT
public:
    explicit frm_djhview(frm_zgbmxz *chooser);

    QLabel *Label1 = nullptr;
    QLabel *Label5 = nullptr; // the registration year
    QLabel *Label3 = nullptr; // number of listed projects
    ProjectListView *ListView1 = nullptr;
    QPushButton *Command1 = nullptr;
    QPushButton *dj_scdjhcmd = nullptr;
    QPushButton *dj_scdjhtcmd = nullptr;

    void refill();
    void Command1_Click();
    void dj_scdjhcmd_Click();
    QWidget *issueWindow() const { return m_issue; }

protected:
    void closeEvent(QCloseEvent *e) override;

private:
    void askYear();
    // chosen: the projects the marked window numbers (row ids).
    void handOver(bool marked, const QList<qint64> &chosen = {});

    QPointer<frm_zgbmxz> m_chooser;
    QPointer<QWidget> m_issue;
};

// frm_zdsc (marked projects) and frm_scts (all unnumbered projects).
class IssueWindow : public QWidget {
    Q_OBJECT
public:
    // chosen: the projects the marked window numbers (row ids).
    IssueWindow(frm_djhview *list, bool marked, const QList<qint64> &chosen = {});

    bool marked() const { return m_marked; }
    QLabel *startLabel = nullptr; // Label1 / label1
    QLineEdit *Text1 = nullptr;
    QLabel *Label2 = nullptr;
    QPushButton *okButton = nullptr;     // Command1 / dj_scqdcmd
    QPushButton *cancelButton = nullptr; // Command2 / dj_scqxcmd

    void confirm();

protected:
    void closeEvent(QCloseEvent *e) override;

private:
    QPointer<frm_djhview> m_list;
    bool m_marked;
    QList<qint64> m_chosen;
    // The run was asked for: its one transaction set and cleared its marks,
    // whatever its end.
    bool m_confirmed = false;
};

// Opens the chooser in numbering mode and disables owner until it closes.
frm_zgbmxz *openNumbering(QWidget *owner);

} // namespace qolva::admin

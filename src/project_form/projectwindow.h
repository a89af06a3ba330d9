#pragma once
// The project window: the entry window of a new project (frm_tj) and the edit
// window of a stored one (frm_xg) are one class with two kinds. Every control
// carries its system name as objectName (control arrays as name_index) and
// can be reached by that name through control().

#include <QDialog>
#include <QHash>
#include <QMap>
#include <QStringList>
#include <QWidget>

#include <array>
#include <functional>
#include <initializer_list>
#include <utility>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;
class QTabWidget;
class QTreeWidget;

namespace qolva::project_form {

class ScrolledPanel;
class FormGrid;

class ProjectWindow : public QWidget {
    Q_OBJECT
public:
    enum class Kind { Entry, Edit };

    explicit ProjectWindow(Kind kind, QWidget *parent = nullptr);
    ~ProjectWindow() override;

    Kind kind() const { return m_kind; }
    bool isEntry() const { return m_kind == Kind::Entry; }
    // True once the window's closing has gone through (it is being destroyed).
    bool unloaded() const { return m_closing; }

    // ---- controls of the basic page (tab 0) ----
    QTabWidget *SSTab1 = nullptr;
    QWidget *Picture1 = nullptr;
    QFrame *Frame1 = nullptr;
    QLineEdit *Text1 = nullptr, *Text2 = nullptr, *Text3 = nullptr, *Text4 = nullptr, *Text5 = nullptr,
              *Text6 = nullptr, *Text7 = nullptr, *Text9 = nullptr, *Text10 = nullptr, *Text11 = nullptr,
              *Text12 = nullptr, *Text13 = nullptr, *Text14 = nullptr, *Text15 = nullptr, *Text16 = nullptr;
    QLineEdit *text17 = nullptr;  // summary page, never shown
    QDateEdit *DTPicker1 = nullptr;
    QComboBox *Combo1 = nullptr, *Combo2 = nullptr, *Combo3 = nullptr, *Combo4 = nullptr, *Combo5 = nullptr,
              *Combo6 = nullptr, *Combo7 = nullptr, *Combo8 = nullptr, *Combo9 = nullptr, *Combo10 = nullptr,
              *Combo11 = nullptr;
    QComboBox *cbo2suoshugaoxinjishulingyu = nullptr;
    QLineEdit *txt2Zhongtufenlei1 = nullptr, *txt2Zhongtufenlei2 = nullptr, *txt2Chengguozhuanrangdianhua = nullptr;
    std::array<QCheckBox *, 11> Check1{};  // technical fields, never shown
    std::array<QCheckBox *, 5> Check2{};   // reasons for non-application, never shown

    // ---- detail pages (tabs 1 and 2) ----
    QFrame *Frame4 = nullptr, *Frame5 = nullptr;
    QScrollBar *VScroll2 = nullptr, *VScroll3 = nullptr;
    std::array<QTreeWidget *, 2> lvHezuowanchengqingkuang{};  // 0 tab 1, 1 tab 2
    std::array<QTreeWidget *, 2> lvWanchengrenqingkuang{};
    QTreeWidget *lvZhishichanquanqingkuang = nullptr;         // tab 2, not shown

    // ---- summary page (tab 3) and buttons ----
    QLabel *Label32 = nullptr, *Label33 = nullptr, *Label34 = nullptr, *Label35 = nullptr, *Label36 = nullptr,
           *Label37 = nullptr, *Label38 = nullptr;
    QPushButton *dj_bjxmjj = nullptr;
    QPushButton *save = nullptr;      // entry window
    QPushButton *Command1 = nullptr;  // edit window: save
    QPushButton *Command2 = nullptr;  // edit window: preview and print (view mode)
    QPushButton *Command4 = nullptr;  // edit window: save as a new project
    QPushButton *Command3 = nullptr;  // exit

    // Any control by its system name ("Check1_3", "lvWanchengrenqingkuang_1",
    // "Line66_48", ...); null when there is none.
    QWidget *control(const QString &name) const;
    QComboBox *combo(const QString &name) const;
    QLineEdit *edit(const QString &name) const;
    // The names of every value-holding control (boxes, lists, date pickers, check boxes).
    QStringList fieldNames() const;
    // Values by control name: a box's text, a list's text, a date as "yyyy.MM.dd",
    // a check box as "0" / "1".
    QMap<QString, QString> fieldValues() const;
    // Puts values into the named controls. A list takes the entry of equal text
    // (none when it has none), which runs its rules; an editable list takes
    // the text itself. Unknown names are passed over.
    void applyFieldValues(const QMap<QString, QString> &values);

    // ---- form-level state ----
    int ChangedFlag = 0;       // 1 once DetectChanges has found a difference
    bool SavedOnce = false;    // entry window: stored at least once
    bool IsLoading = false;    // the window's load is filling the controls
    QStringList EntrySnapshot; // 43 slots

    // The key of the project this window has stored (entry window after its
    // first save; edit window: the project it was opened with, renewed by
    // its saves). The type switch deletes detail rows only under this key.
    void setStoredKey(const QString &name, const QString &unit);
    void clearStoredKey();
    bool hasStoredKey() const { return m_hasStoredKey; }
    QString storedName() const { return m_storedName; }
    QString storedUnit() const { return m_storedUnit; }

    // ---- operations ----
    void Form_Load();
    void TakeSnapshot();
    void DetectChanges();
    // True when XMJJ holds a summary row for the window's name and unit.
    bool XMJJ() const;
    // The twenty basic fields of the completeness notice are all filled.
    bool basicFieldsComplete() const;

    // Handlers, run by the controls and callable by openers.
    void Combo1_Click();
    void Combo2_Click();
    void Combo4_Click();
    void Combo5_Click();
    void Combo6_Click();
    void Combo7_Click();
    void Combo7_LostFocus();
    void Combo8_Click();
    void Combo9_Click();
    void Combo11_Click();
    void cboDanweishuxing1_Click(int page);  // unit nature cascade of page 1 or 2
    void SSTab1_Click(int tab);
    void Command3_Click();
    void dj_bjxmjj_Click();
    void save_Click();
    void Command1_Click();
    void Command4_Click();
    void Command2_Click();

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void buildUi();
    QWidget *buildBasicPage();
    QWidget *buildTheoryPage();
    QWidget *buildAppliedPage();
    QWidget *buildSummaryPage();
    QWidget *detailPage(int page, FormGrid *&form);
    void addTopicRows(int page, FormGrid &form);
    void addFundingAndEvaluation(int page, FormGrid &form);
    void addPairs(QWidget *f, FormGrid &form, std::initializer_list<std::pair<const char *, const char *>> rows);
    // A row of count boxes, each under its caption, or each to the right of
    // its caption (caption, box, caption, box).
    enum class CaptionPlace { Above, Beside };
    QWidget *countColumns(QWidget *f, std::initializer_list<std::pair<const char *, const char *>> boxes,
                          CaptionPlace place = CaptionPlace::Above);
    void addUnitAttributeRow(int page, FormGrid &form);
    QWidget *addListBlock(QWidget *f, FormGrid &form, const char *title, QTreeWidget *lv, const QString &up,
                          const QString &down, const QStringList &commands);
    void connectRules();
    void prepareLists();
    void setWindowHeightTwips(int twips);
    void scrollPanelReset(int page, int smallChange, int largeChange, int maximum);
    bool runLeaveRulesOfFocus();
    void runExitSave(bool &keepOpen);
    void Form_Activate();

    template <class T> T *reg(T *w, const QString &name);
    QLineEdit *mkEdit(QWidget *parent, const QString &name);
    QLineEdit *mkNamesBox(QWidget *parent, const QString &name);
    QComboBox *mkCombo(QWidget *parent, const QString &name, bool editable = false);
    QDateEdit *mkDate(QWidget *parent, const QString &name);
    QFrame *mkLine(QWidget *parent, int index);
    QLabel *caption(QWidget *parent, const QString &text, QWidget *buddy);
    // Shows or hides a control together with its caption.
    void setShown(QWidget *w, bool shown);

    Kind m_kind;
    QHash<QString, QWidget *> m_controls;
    QHash<QWidget *, QLabel *> m_captions;
    QStringList m_fieldNames;
    ScrolledPanel *m_panel2 = nullptr;
    ScrolledPanel *m_panel3 = nullptr;
    bool m_hasStoredKey = false;
    QString m_storedName, m_storedUnit;
    bool m_closing = false;
};

// The notice shown before the project summary is edited.
class frm_alarm : public QDialog {
    Q_OBJECT
public:
    explicit frm_alarm(QWidget *parent = nullptr);
    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    QCheckBox *Check1 = nullptr;
    QPushButton *Command1 = nullptr;

    // Shows the notice modally over parent, which it belongs to: false when
    // parent went meanwhile (and the notice with it). Tests replace the
    // modal run with a hook that acts on the open notice.
    static bool showNotice(QWidget *parent);
    static inline std::function<void(frm_alarm &)> testHook;
};

} // namespace qolva::project_form

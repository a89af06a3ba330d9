#pragma once
// The list dialogs of the project windows: one co-completing unit, one
// completing person or one intellectual-property item. A dialog is created
// for one use; its construction (with the caption) empties its answer, OK
// with every field filled sets the answer to the fields in order and closes
// it, Cancel or the close box leave the answer empty. The answer is a list of
// fields, so a "|" typed into a field stays in that field.

#include <QDialog>
#include <QStringList>

#include <functional>

class QComboBox;
class QDateEdit;
class QFormLayout;
class QKeyEvent;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace qolva::project_form {

class ListDialog : public QDialog {
    Q_OBJECT
public:
    QPushButton *btnok = nullptr;
    QPushButton *btncancel = nullptr;

    // Number of fields of the answer.
    virtual int fieldCount() const = 0;
    // Puts the fields of a row into the controls (an edit's pre-fill). A text
    // box takes its text (its length rule runs); a list chooses the first
    // entry of equal text, none when it has none.
    virtual void prefill(const QStringList &row) = 0;
    // Shows the dialog modally and returns when it is closed: false when it
    // went with its window meanwhile. Tests replace the modal run with
    // testHook, which acts on the shown dialog.
    bool run();

    // The dialog's answer: the fields, or empty when there is none.
    const QStringList &answer() const { return m_answer; }

    void btnok_Click();
    void btncancel_Click();

    static inline std::function<void(ListDialog &)> testHook;

protected:
    ListDialog(QStringList &answer, const QString &caption, QWidget *parent);
    void keyPressEvent(QKeyEvent *e) override;
    // The fields in the answer's order.
    virtual QStringList fields() const = 0;
    // The labels of the empty fields, in the dialog's check order.
    virtual QString missingLabels() const = 0;
    void addRow(const QString &label, QWidget *field);
    void addButtons();

private:
    QStringList &m_answer;
    QFormLayout *m_form = nullptr;
};

// Co-completing unit (answer gUnitRow).
class frmzwanchengdanweiqingkuang : public ListDialog {
    Q_OBJECT
public:
    explicit frmzwanchengdanweiqingkuang(const QString &caption, QWidget *parent = nullptr);
    QLineEdit *txt1 = nullptr, *txt2 = nullptr, *txt3 = nullptr, *txt4 = nullptr, *txt5 = nullptr;

    int fieldCount() const override { return 5; }
    void prefill(const QStringList &row) override;
    // Kept for callers of the original interface: does nothing.
    QString SelectID(const QString &address) const;

protected:
    QStringList fields() const override;
    QString missingLabels() const override;
};

// Completing person (answer gPersonRow).
class frmzwanchengrenqingkuang : public ListDialog {
    Q_OBJECT
public:
    explicit frmzwanchengrenqingkuang(const QString &caption, QWidget *parent = nullptr);
    QLineEdit *txt1 = nullptr, *txt2 = nullptr;
    QPlainTextEdit *txt3 = nullptr;
    QComboBox *cbo1 = nullptr, *cbo2 = nullptr, *cbo3 = nullptr, *cbo4 = nullptr;
    QDateEdit *dtp1 = nullptr;

    int fieldCount() const override { return 8; }
    void prefill(const QStringList &row) override;

protected:
    QStringList fields() const override;
    QString missingLabels() const override;

private:
    // The birth date handed back: the pre-filled text until the user picks a date.
    QString birthText() const;
    QString m_storedBirth;
    bool m_birthPicked = false;
};

// Intellectual-property item (answer gIprRow).
class frmzzhishichanquan : public ListDialog {
    Q_OBJECT
public:
    explicit frmzzhishichanquan(const QString &caption, QWidget *parent = nullptr);
    QComboBox *cbo1 = nullptr, *cbo2 = nullptr;
    QLineEdit *txt1 = nullptr, *txt2 = nullptr;

    int fieldCount() const override { return 4; }
    void prefill(const QStringList &row) override;

protected:
    QStringList fields() const override;
    QString missingLabels() const override;
};

// The decimal text of a character's key code as the forbidden-key list holds
// it: its code in the Chinese (GBK) code page, a double-byte character read
// as a signed 16-bit number.
QString keyCodeText(QChar c);

} // namespace qolva::project_form

#pragma once
// The registration form ("成果登记表"): one project on the form template
// templete/tempqolva/djbmb.dotx, table 1 its data, table 2 its summary, shown
// in the word processor's preview.

#include <QDialog>
#include <QString>

#include <functional>

class QLineEdit;
class QPushButton;
class QLabel;

namespace qolva::project_form {
class ProjectWindow;
}

namespace qolva::reports {

QString registrationTemplatePath();    // templete/tempqolva/djbmb.dotx
QString editWindowFormPath();          // TEMP/djbmb999.docx

// Names joined by "、" as the form prints them: each cut to 30 characters
// and trimmed, a two-character name spread with two blanks, empty leading
// names dropped.
QString FormatNameList(const QString &names);
// "yyyy年MM月" from a stored registration date "yyyy.MM.dd" (the month as
// stored: "2020.9.5" gives "2020年9月").
QString registrationMonthText(const QString &stored);

// The form of the project named by gSelName / gSelUnit. Mode 1 first asks
// for the output file (frmDirSelect) and keeps the filled form there; mode 2
// only previews. The window is disabled for the whole job, until the
// preview has ended. Both return at once; `done` runs when the job is over:
// when its preview has ended, or when nothing was shown.
void PrintRegistrationForm(int mode, QWidget *window, std::function<void()> done = {});
// The empty form in the preview.
void PrintBlankForm(QWidget *window, std::function<void()> done = {});

// The output-file dialog of the registration form.
class frmDirSelect : public QDialog {
    Q_OBJECT
public:
    explicit frmDirSelect(QWidget *parent = nullptr);

    QString wdFilePath;   // proposed path on entry, chosen path on exit
    bool flag = false;    // true only when confirmed with "确定"

    QLabel *Label1 = nullptr;
    QLineEdit *filePathTxt = nullptr;
    QPushButton *cmdBrowse = nullptr;
    QPushButton *Command1 = nullptr;
    QPushButton *Command2 = nullptr;

    // Shows the dialog modally with the proposed path: false when it went
    // with its window meanwhile.
    bool IniForm(const QString &temp);

    void cmdBrowse_Click();
    void Command1_Click();
    void Command2_Click();

private:
    QString m_replaceAgreed; // the existing file the user agreed to replace in the browse dialog
};

namespace testing {
// Replaces the modal loop of frmDirSelect::IniForm: the script gets the
// shown dialog and acts on it (types, clicks). Empty restores the real loop.
void setDirSelectScript(std::function<void(frmDirSelect &)> script);
} // namespace testing

} // namespace qolva::reports

#pragma once
// The custom report window: the user moves fields from the catalogue into
// the report's column list and orders them, then writes the rows of the last
// query into a document that stays open in the word processor. Leaving the
// window offers to keep the last report in the home folder.

#include <QWidget>

class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;

namespace qolva::reports {

class zdybb : public QWidget {
    Q_OBJECT
public:
    explicit zdybb(QWidget *listWindow);

    QGroupBox *Frame2 = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    QListWidget *lstSource = nullptr;
    QListWidget *lstDestination = nullptr;
    QPushButton *CmdMoveRight = nullptr;
    QPushButton *CmdMoveAllRight = nullptr;
    QPushButton *CmdMoveLeft = nullptr;
    QPushButton *CmdMoveAllLeft = nullptr;
    QPushButton *CmdMoveUp = nullptr;
    QPushButton *CmdMoveDown = nullptr;
    QPushButton *wc2 = nullptr;
    QPushButton *exit2 = nullptr;

protected:
    void closeEvent(QCloseEvent *e) override;

private:
    void Form_Load();
    void applyButtonRules();
    // Moves the selected item of one list to the end of the other.
    void moveSelected(QListWidget *from, QListWidget *to);
    void moveAll(QListWidget *from, QListWidget *to);
    void moveWithin(int step);
    void wc2_Click();
    void exit2_Click();
    bool keepLastReport(const QString &report);
};

// The open custom report window, or nullptr.
zdybb *customReportWindow();

// Opens the custom report over gReportWhere / gReportBinds on the current
// database for the result list listWindow (or raises the open one).
void showCustomReport(QWidget *listWindow);

// Deletes the report document; false (with the message shown) when it is
// open in the word processor or cannot be deleted. Sets gDeleteResult to 1
// when it deleted the file.
bool deleteCustomReportDocument();

} // namespace qolva::reports

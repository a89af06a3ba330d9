#pragma once
// The achievement-type chooser: the first step of adding a project. Each
// choice is passed on at once to the entry window's type list; OK shows the
// entry window, cancel returns to the main window.

#include <QWidget>

class QComboBox;
class QLabel;
class QPushButton;

namespace qolva {

class frm_cglx : public QWidget {
    Q_OBJECT
public:
    explicit frm_cglx(QWidget *parent = nullptr);

    QLabel *Label1 = nullptr;
    QComboBox *chengguoleixing = nullptr;
    QPushButton *Command5 = nullptr; // OK
    QPushButton *Command2 = nullptr; // cancel

    void Form_Load();
    void chengguoleixing_Click();
    void Command5_Click();
    void Command2_Click();

protected:
    void closeEvent(QCloseEvent *e) override;
};

// Shows the chooser (loading it when it is not open), without blocking.
frm_cglx *showTypeChooser();
bool typeChooserOpen();
// Closes an open chooser without touching the main window (the program ends).
void closeTypeChooser();

} // namespace qolva

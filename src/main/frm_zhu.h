#pragma once
// The main window: the current-year project list and every command.

#include <QMainWindow>

#include "app/inputcheck.h"

class QComboBox;
class QLabel;

namespace qolva {

class ProjectListView;

class frm_zhu : public QMainWindow {
    Q_OBJECT
public:
    explicit frm_zhu(QWidget *parent = nullptr);

    ProjectListView *ListView1 = nullptr;
    QLabel *Label4 = nullptr;
    QComboBox *Combo1 = nullptr;

    IllChar illcha;
    CodeLimit mCodeLimit;

    // Runs the window's load: scratch tables dropped, filter and list filled,
    // input-check services loaded. Errors on the way are passed over.
    void Form_Load();
};

// The one main window, created on first access.
frm_zhu *mainWindow();
bool mainWindowExists();

} // namespace qolva

#pragma once
// The three commands on whole database files: the history database's backup
// and restore, and the initialisation of the current-year database.

class QWidget;

namespace qolva::exchange {

void backupCommand(QWidget *parent);
void restoreCommand(QWidget *parent);
void initialiseCommand(QWidget *parent);

} // namespace qolva::exchange

#pragma once
// Seams for the file dialogs and the input box. In scripted mode no dialog
// is shown: each call takes the next queued answer (an empty text means the
// user cancelled). A dialog without a parent runs over the window that
// boxOwner() (placement.h) names; a message box that follows it without a
// parent of its own opens over the same window.

#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace qolva::ui {

// filter in Qt's form, e.g. "数据库文件 (*.mdb)". Empty text when cancelled.
// selectedFilter: the entry of filter chosen when the dialog opens.
QString openFileName(const QString &title, const QString &dir, const QString &filter, QWidget *parent = nullptr,
                     const QString &selectedFilter = QString());
// selectedFilter: the entry of filter chosen when the dialog opens.
QString saveFileName(const QString &title, const QString &dir, const QString &filter, QWidget *parent = nullptr,
                     const QString &selectedFilter = QString());
QString existingFolder(const QString &title, const QString &dir, QWidget *parent = nullptr);

// Input box: ok is false when cancelled. password hides what is typed.
QString inputText(const QString &prompt, const QString &title, const QString &initial, bool *ok,
                  bool password = false, QWidget *parent = nullptr);

namespace testing {
void setDialogsScripted(bool on);
void queueFileName(const QString &path);   // "" answers as a cancel
void queueInput(const QString &text, bool ok = true);
struct DialogCall {
    QString kind;   // "open", "save", "folder", "input"
    QString title;
    QString filter; // the filter, or the prompt of an input box
    QString dir = {};            // the folder or proposed file
    QString selectedFilter = {}; // the filter entry chosen at opening
    QPointer<QWidget> owner = {}; // the window the dialog runs over
};
const QList<DialogCall> &dialogCalls();
// Runs code while each scripted input box is "open" (as the box's event loop
// would run a timer meanwhile); the box belongs to its window as a shown one
// does, and a box that goes with its window answers as cancelled. Empty stops
// it.
void setWhileInputShown(std::function<void(const DialogCall &)> run);
} // namespace testing

} // namespace qolva::ui

#include "support/fakewordprocessor.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace qolva::doc::testing {

namespace {

QString absolute(const QString &path) { return QFileInfo(path).absoluteFilePath(); }

// Every opening fails as on a machine without a word processor.
bool missing(QString *error)
{
    if (error)
        *error = wordProcessorMissingText();
    return false;
}

} // namespace

bool FakeWordProcessor::startEditing(const QString &file, QWidget *, QString *error)
{
    calls.append({QStringLiteral("edit"), file, false});
    if (m_missing)
        return missing(error);
    if (m_keepOpen)
        m_open.insert(file);
    return true;
}

bool FakeWordProcessor::showReadOnly(const QString &file, QWidget *window,
                                     std::function<void(const QString &)> closed, QString *error)
{
    // As the real session: the window may go while the document is shown.
    const QPointer<QWidget> w(window);
    Call call{QStringLiteral("preview"), file, w && !w->isEnabled()};
    // Recorded as asked, before what happens while it is shown.
    calls.append(call);
    if (m_missing)
        return missing(error);
    if (m_whileShown) {
        QEventLoop loop;
        QTimer::singleShot(0, &loop, [this, &loop, call] {
            const auto step = m_whileShown;
            step(call);
            // What the step closed goes now, as it would in the real wait.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            loop.quit();
        });
        loop.exec();
    }
    closed(QString());
    return true;
}

bool FakeWordProcessor::heldOpen(const QString &file) const { return m_open.contains(file); }

void FakeWordProcessor::setOpen(const QString &path, bool open)
{
    if (open)
        m_open.insert(absolute(path));
    else
        m_open.remove(absolute(path));
}

} // namespace qolva::doc::testing

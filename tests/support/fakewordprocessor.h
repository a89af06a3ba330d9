#pragma once
// The tests' word processor: installed through doc::testing::setWordProcessor
// in place of LibreOffice.

#include "platform/doc/wordprocessor.h"

#include <QList>
#include <QSet>
#include <QString>

#include <functional>

class QWidget;

namespace qolva::doc::testing {

// A session that starts nothing: records what was asked and answers as set.
class FakeWordProcessor : public WordProcessor {
public:
    struct Call {
        QString kind;   // "edit" or "preview"
        QString path;
        bool windowDisabled = false;   // preview: the window was disabled while it ran
    };

    // Simulates a document open or closed in the word processor.
    void setOpen(const QString &path, bool open);
    // Simulates a machine without a word processor: every opening fails.
    void setMissing(bool missing) { m_missing = missing; }
    // An opening for editing leaves the document open (default true).
    void setEditingKeepsOpen(bool keep) { m_keepOpen = keep; }
    // Runs a step at each preview while its document is shown, inside an
    // event loop as the real wait has one (so a window closed by the step
    // goes meanwhile); empty: a preview returns at once.
    void setWhileShown(std::function<void(const Call &)> step) { m_whileShown = std::move(step); }

    QList<Call> calls;

protected:
    bool startEditing(const QString &file, QWidget *window, QString *error) override;
    bool showReadOnly(const QString &file, QWidget *window, std::function<void(const QString &)> closed,
                      QString *error) override;
    bool heldOpen(const QString &file) const override;

private:
    QSet<QString> m_open;
    bool m_missing = false;
    bool m_keepOpen = true;
    std::function<void(const Call &)> m_whileShown;
};

} // namespace qolva::doc::testing

#pragma once
// The one way the program waits for a dialog. A modal dialog lives on the
// heap with the window it belongs to as its Qt parent, so that a window
// deleted during the wait takes the dialog along and nothing frees it twice;
// the wait then reports the dialog gone, and its caller counts that as a
// cancel and touches nothing of the dialog or the window.

#include <QDialog>
#include <QPointer>

#include <functional>
#include <optional>
#include <type_traits>

namespace qolva::ui {

// Runs dialog (made with new) modally and returns its result code, or
// nothing when the dialog went during the wait. With instead, runs that in
// place of the modal loop (a test's seam, which acts on the dialog and may
// take its window along); the result is then the one the dialog was left
// with.
std::optional<int> runModal(QDialog *dialog, const std::function<void()> &instead = {});

// A test's seam in place of a dialog's modal loop: shows the dialog and runs
// hook on it. Empty when no hook is set. The hook is copied, as it may
// replace itself while it runs.
template <typename D> std::function<void()> hookedRun(D *dialog, std::function<void(D &)> hook)
{
    if (!hook)
        return {};
    return [dialog, hook = std::move(hook)] {
        dialog->show();
        hook(*dialog);
    };
}

// The window a command runs its dialogs over, held weakly: gone() tells
// that it was given and has been deleted during a wait, which the command
// takes as a cancel.
class WindowGuard {
public:
    explicit WindowGuard(QWidget *window) : m_window(window), m_given(window != nullptr) {}
    bool gone() const { return m_given && m_window.isNull(); }
    QWidget *get() const { return m_window.data(); }

private:
    QPointer<QWidget> m_window;
    bool m_given;
};

// Holds a dialog made for one wait weakly: the window it belongs to may take
// it along during the wait. Whatever is left of it goes with the holder.
template <typename D> class OwnedDialog {
    static_assert(std::is_base_of_v<QDialog, D>);

public:
    OwnedDialog() = default;
    explicit OwnedDialog(D *dialog) : m_dialog(dialog) {}
    ~OwnedDialog() { delete m_dialog.data(); }
    OwnedDialog(const OwnedDialog &) = delete;
    OwnedDialog &operator=(const OwnedDialog &) = delete;

    // Holds dialog in place of the one held so far, which goes.
    void reset(D *dialog)
    {
        delete m_dialog.data();
        m_dialog = dialog;
    }
    // runModal on the dialog.
    std::optional<int> run(const std::function<void()> &instead = {}) const { return runModal(get(), instead); }
    D *get() const { return m_dialog.data(); }
    D *operator->() const { return get(); }

private:
    QPointer<D> m_dialog;
};

} // namespace qolva::ui

#include "platform/ui/keyrules.h"

#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>

#include <iconv.h>

#include <climits>

#include <vector>

namespace qolva::ui {

int keyCodeOf(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 0x80)
        return int(u);
    static thread_local iconv_t cd = iconv_open("GBK", "UTF-16LE");
    if (cd == iconv_t(-1))
        return '?';
    char in[2] = {char(u & 0xff), char(u >> 8)};
    char out[4] = {};
    char *pin = in, *pout = out;
    size_t inLeft = 2, outLeft = sizeof out;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &pin, &inLeft, &pout, &outLeft) == size_t(-1))
        return '?';
    const size_t n = sizeof out - outLeft;
    if (n == 1)
        return int(static_cast<unsigned char>(out[0]));
    if (n != 2)
        return '?';
    const auto word = quint16((static_cast<unsigned char>(out[0]) << 8) | static_cast<unsigned char>(out[1]));
    return int(qint16(word));
}

QString keyCodeText(int code) { return QString::number(code); }

namespace {

class KeyFilter : public QObject {
public:
    explicit KeyFilter(QLineEdit *box) : QObject(box), m_box(box)
    {
        setObjectName(QStringLiteral("qolva_keyrules"));
        box->installEventFilter(this);
        connect(box, &QLineEdit::textEdited, this, [this] { userEdited(); });
    }

    std::vector<KeyRule> rules;
    std::vector<std::function<void()>> editRules;
    int limit = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (m_resending)
            return false;
        if (event->type() == QEvent::KeyPress)
            return keyPress(static_cast<QKeyEvent *>(event));
        if (event->type() == QEvent::InputMethod)
            return inputMethod(static_cast<QInputMethodEvent *>(event));
        return false;
    }

private:
    // Runs the rules on one key; false when the key is dropped.
    bool runRules(int &code, QString &text)
    {
        for (const KeyRule &r : rules) {
            r(code, text);
            if (code == 0)
                return false;
        }
        return true;
    }

    int room() const
    {
        if (limit <= 0)
            return INT_MAX;
        return limit - int(m_box->text().size()) + int(m_box->selectedText().size());
    }

    bool keyPress(QKeyEvent *k)
    {
        const Qt::KeyboardModifiers mods = k->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
        int code = 0;
        QString text;
        const int key = k->key();
        if (key == Qt::Key_Backspace)
            code = 8;
        else if (key == Qt::Key_Return || key == Qt::Key_Enter)
            code = 13;
        else if (key == Qt::Key_Escape)
            code = 27;
        else if (mods == Qt::ControlModifier && key >= Qt::Key_A && key <= Qt::Key_Z)
            code = key - Qt::Key_A + 1;
        else if (!(mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) && !k->text().isEmpty()
                 && k->text().at(0).unicode() >= 0x20 && k->text().at(0).unicode() != 0x7f) {
            text = k->text();
            code = keyCodeOf(text.at(0));
        } else {
            return false;  // not a character key: navigation, Delete, Tab, function keys
        }
        const QString typed = text;
        if (!runRules(code, text))
            return true;
        if (!text.isEmpty() && int(text.size()) > room())
            return true;
        if (text != typed) {
            if (!m_box->isReadOnly())
                m_box->insert(text);
            return true;
        }
        return false;
    }

    bool inputMethod(QInputMethodEvent *e)
    {
        const QString commit = e->commitString();
        if (commit.isEmpty())
            return false;
        QString kept;
        for (QChar c : commit) {
            int code = keyCodeOf(c);
            QString text(c);
            if (runRules(code, text))
                kept += text;
        }
        kept = kept.left(qMax(0, room()));
        if (kept == commit)
            return false;
        QInputMethodEvent again(e->preeditString(), e->attributes());
        again.setCommitString(kept, e->replacementStart(), e->replacementLength());
        m_resending = true;
        QCoreApplication::sendEvent(m_box, &again);
        m_resending = false;
        return true;
    }

    void userEdited()
    {
        if (limit > 0 && m_box->text().size() > limit)
            m_box->setText(m_box->text().left(limit));
        QPointer<QLineEdit> guard(m_box);
        for (const auto &r : editRules) {
            if (!guard)
                return;
            r();
        }
    }

    QLineEdit *m_box;
    bool m_resending = false;
};

KeyFilter *filterOf(QLineEdit *box)
{
    if (auto *f = box->findChild<QObject *>(QStringLiteral("qolva_keyrules"), Qt::FindDirectChildrenOnly))
        return static_cast<KeyFilter *>(f);
    return new KeyFilter(box);
}

} // namespace

void onKeyPress(QLineEdit *box, KeyRule rule) { filterOf(box)->rules.push_back(std::move(rule)); }

void setTypingLimit(QLineEdit *box, int n) { filterOf(box)->limit = n; }

int typingLimit(const QLineEdit *box)
{
    auto *f = box->findChild<QObject *>(QStringLiteral("qolva_keyrules"), Qt::FindDirectChildrenOnly);
    return f ? static_cast<KeyFilter *>(f)->limit : 0;
}

void onUserEdit(QLineEdit *box, std::function<void()> rule) { filterOf(box)->editRules.push_back(std::move(rule)); }

} // namespace qolva::ui

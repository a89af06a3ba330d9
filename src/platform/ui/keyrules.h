#pragma once
// Key rules of a text box. A rule sees every character the user types, one at
// a time, as the key code the registration program has always used: the
// character's code for single-byte characters, a control code for Backspace
// (8), Enter (13), Escape (27) and Ctrl+A to Ctrl+Z (1 to 26), and for a
// double-byte character of the Chinese code page its two GBK bytes read as one
// signed 16-bit number (negative). Text committed by an input method passes
// the same rules character by character. A rule may drop the key (code 0) or
// replace the character that reaches the box.
//
// Text set by the program passes no key rule and no typing limit.

#include <QString>

#include <functional>

class QLineEdit;

namespace qolva::ui {

// The key code of one typed character; 63 ("?") when the Chinese code page
// has no such character.
int keyCodeOf(QChar c);
// The key code in decimal, "-" before a negative code.
QString keyCodeText(int code);

// code: in/out, 0 drops the key. text: the characters that reach the box
// (empty for control codes); a rule that changes the character sets it.
using KeyRule = std::function<void(int &code, QString &text)>;

// Adds a rule; rules run in the order they were added, and a dropped key
// reaches no later rule.
void onKeyPress(QLineEdit *box, KeyRule rule);

// The box takes at most n typed or pasted characters: a key that would make
// the text longer is dropped silently, a longer paste is cut to n characters.
// Text set by the program is not limited.
void setTypingLimit(QLineEdit *box, int n);
int typingLimit(const QLineEdit *box);

// Runs after each change of the box's text by the user (typing, pasting,
// cutting, an input method), not after the program sets it.
void onUserEdit(QLineEdit *box, std::function<void()> rule);

} // namespace qolva::ui

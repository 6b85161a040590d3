// Texts with Windows mnemonic markup ("&&" is one "&", a single "&" marks the next character as
// the mnemonic) shown as the desktop shows them. Every text of the string tables that reaches a
// widget goes through these: labels get a buddy so that Qt underlines the mnemonic and Alt+letter
// moves to the field (or, without a field to move to, the plain text); tooltips, window titles
// and texts drawn by hand show the plain text, never a marker.
#pragma once

#include <QString>

class QApplication;
class QLabel;
class QWidget;

namespace qx::platform {

// True when the text holds a marker: a single "&" before a character, or "&&".
bool HasMnemonicMarkup(const QString& text);
// The text as shown without a mnemonic: "&&" becomes "&", a single "&" goes.
QString PlainMnemonicText(const QString& text);
// The character a single "&" marks (null when none).
QChar MnemonicOf(const QString& text);

// Sets the label's text; a marked text gets `buddy` (or the field beside the label in its
// layout, or the next field in the focus order) as buddy, or shows plain when there is none.
void SetLabelText(QLabel* label, const QString& text, QWidget* buddy = nullptr);
// Applies SetLabelText to every marked label below `root` that has no buddy yet, and shows the
// plain text in the marked tooltips and the window title of `root` and of its children.
void ShowMnemonics(QWidget* root);
// Runs ShowMnemonics on every window when it is shown, and keeps the tooltips and the titles of
// dialogs plain when they change.
void InstallMnemonicFilter(QApplication* app);

}  // namespace qx::platform

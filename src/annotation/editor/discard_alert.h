#pragma once

#include <QString>

#include <functional>

class QMessageBox;
class QWidget;

namespace pindle {

// The question asked before marks that were neither copied nor saved are
// thrown away. The answer is true when the user chose to discard.
using DiscardAnswer = std::function<void(bool discard)>;

// Why the marks would be lost: another screenshot opens, the editor closes,
// or the program quits.
enum class DiscardReason { openAnother, close, quit };

struct DiscardAlertTexts
{
    QString message;
    QString informative;
    QString keepButton;
    QString discardButton;
};

DiscardAlertTexts discardAlertTexts(DiscardReason reason);

// Asks without blocking: window-modal on the editor window when it is shown,
// otherwise application-modal. "Keep Editing" is the default and what Esc
// or closing the box answers; the other button is the destructive one.
// Answers once; the box is deleted after it closes.
QMessageBox* showDiscardAlert(QWidget* editorWindow, DiscardReason reason, DiscardAnswer answer);

} // namespace pindle

/*
 * Asks whether unexported edits may be thrown away, without blocking the caller. The reason picks
 * the wording, the box is shown and returned at once, and the answer arrives later through the
 * callback when the box finishes.
 */
#include "annotation/editor/discard_alert.h"

#include "paper/literal_mnemonics.h"

#include <QMessageBox>
#include <QPushButton>

namespace pindle {

// Only the question and the discard label depend on the reason. A new reason needs its own case,
// or both stay unset.
DiscardAlertTexts discardAlertTexts(DiscardReason reason)
{
    DiscardAlertTexts texts;
    texts.informative =
        QStringLiteral("Your marks haven't been copied or saved. The original screenshot isn't changed either way.");
    texts.keepButton = QStringLiteral("Keep Editing");
    switch (reason) {
    case DiscardReason::openAnother:
        texts.message = QStringLiteral("Discard your edits and open the other screenshot?");
        texts.discardButton = QStringLiteral("Discard and Open");
        break;
    case DiscardReason::close:
        texts.message = QStringLiteral("Close without copying or saving your edits?");
        texts.discardButton = QStringLiteral("Discard");
        break;
    case DiscardReason::quit:
        texts.message = QStringLiteral("Quit and discard your screenshot edits?");
        texts.discardButton = QStringLiteral("Discard and Quit");
        break;
    }
    return texts;
}

QMessageBox* showDiscardAlert(QWidget* editorWindow, DiscardReason reason, DiscardAnswer answer)
{
    const DiscardAlertTexts texts = discardAlertTexts(reason);
    auto* box = new QMessageBox(editorWindow);
    // The box deletes itself once closed, so a caller that keeps the returned pointer needs a
    // guarded one such as QPointer.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setIcon(QMessageBox::Warning);
    box->setWindowTitle(QStringLiteral("Pindle"));
    box->setTextFormat(Qt::PlainText);
    box->setText(texts.message);
    box->setInformativeText(texts.informative);
    QPushButton* keep = box->addButton(literalMnemonics(texts.keepButton), QMessageBox::RejectRole);
    QPushButton* discard = box->addButton(literalMnemonics(texts.discardButton), QMessageBox::DestructiveRole);
    box->setDefaultButton(keep);
    // Enter at the start and Esc both lead to keeping the edits; discarding takes a deliberate
    // choice of the other button.
    box->setEscapeButton(keep);
    // Shared, because the lambda's own captures are const and a plain bool could not be set there.
    auto answered = std::make_shared<bool>(false);
    QObject::connect(box, &QMessageBox::finished, box, [box, discard, answered, answer = std::move(answer)](int) {
        if (*answered)
            return;
        *answered = true;
        // True only for the discard button; Esc counts as keep and gives false. The flag is set
        // first, so a second finish during the callback can't answer again.
        if (answer)
            answer(box->clickedButton() == discard);
    });
    // With a window the question blocks just that window; with none to attach to, it blocks the
    // whole application.
    if (editorWindow) {
        box->setWindowModality(Qt::WindowModal);
        box->open();
    } else {
        box->setWindowModality(Qt::ApplicationModal);
        box->show();
    }
    return box;
}

} // namespace pindle

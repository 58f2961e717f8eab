/*
 * Opens a message box without blocking and turns the button that closed it into one true or false
 * answer.
 */
#include "annotation/discard_alert.h"

#include <QMessageBox>
#include <QPushButton>

namespace pindle {

void showQuitDiscardAlert(QWidget* parent, DiscardAnswer answer)
{
    auto* box = new QMessageBox(parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setIcon(QMessageBox::Warning);
    box->setWindowTitle(QStringLiteral("Pindle"));
    box->setText(QStringLiteral("Quit and discard your screenshot edits?"));
    box->setInformativeText(
        QStringLiteral("Your marks haven't been copied or saved. The original screenshot isn't changed either way."));
    box->setTextFormat(Qt::PlainText);
    QPushButton* keep = box->addButton(QStringLiteral("Keep Editing"), QMessageBox::RejectRole);
    QPushButton* discard = box->addButton(QStringLiteral("Discard and Quit"), QMessageBox::DestructiveRole);
    // Enter and Escape both land on keeping the edits.
    box->setDefaultButton(keep);
    box->setEscapeButton(keep);
    // Compares buttons because the result code does not name a custom button. Closing the window
    // counts as the escape button, so it answers false.
    QObject::connect(box, &QMessageBox::finished, box,
                     [box, discard, answer = std::move(answer)](int) {
                         if (answer)
                             answer(box->clickedButton() == discard);
                     });
    box->open();
}

} // namespace pindle

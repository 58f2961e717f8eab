/*
 * Asks a question in a modal message box and blocks until it is answered, with the destructive
 * flag choosing the icon, the button role and the default button.
 */
#include "windows/settings_services.h"

#include "paper/literal_mnemonics.h"

#include <QMessageBox>
#include <QPushButton>

namespace pindle {

bool confirmWithMessageBox(QWidget* parent, const Confirmation& confirmation)
{
    QMessageBox box(parent);
    box.setWindowTitle(confirmation.title);
    box.setText(confirmation.title);
    box.setInformativeText(confirmation.message);
    box.setTextFormat(Qt::PlainText);
    box.setIcon(confirmation.destructive ? QMessageBox::Warning : QMessageBox::Question);
    QPushButton* action = box.addButton(
        literalMnemonics(confirmation.action), confirmation.destructive ? QMessageBox::DestructiveRole : QMessageBox::AcceptRole);
    QPushButton* cancel = box.addButton(QMessageBox::Cancel);
    // Enter alone never deletes anything.
    box.setDefaultButton(confirmation.destructive ? cancel : action);
    box.setEscapeButton(cancel);
    box.exec();
    // Buttons are compared by pointer, so Cancel and Esc both give false.
    return box.clickedButton() == action;
}

} // namespace pindle

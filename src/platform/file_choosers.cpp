/*
 * Asks the user for a folder or a desktop file through a modal dialog and returns the chosen path,
 * or nothing on cancel. Each call blocks in exec, which runs its own event loop, so other events
 * are still handled meanwhile.
 */
#include "platform/file_choosers.h"

#include <QDir>
#include <QFileDialog>
#include <QStandardPaths>

namespace pindle {

std::optional<QString> chooseDirectory(QWidget* parent, const QString& message, const QString& prompt)
{
    QFileDialog dialog(parent, message);
    dialog.setFileMode(QFileDialog::Directory);
    // Directory mode alone would still list files beside the folders.
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setLabelText(QFileDialog::Accept, prompt);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

std::optional<QString> chooseDesktopFile(QWidget* parent, const QString& prompt)
{
    QFileDialog dialog(parent);
    dialog.setFileMode(QFileDialog::ExistingFile);
    // The filter goes by file name only; readApplicationEntry is what looks at the contents.
    dialog.setNameFilter(QStringLiteral("Applications (*.desktop)"));
    // The system's applications folder lists what is installed for everyone;
    // the user's own one often does not exist.
    QString start = QStringLiteral("/usr/share/applications");
    if (!QDir(start).exists())
        start = QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation);
    dialog.setDirectory(start);
    dialog.setLabelText(QFileDialog::Accept, prompt);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

} // namespace pindle

#pragma once

#include <QString>

#include <optional>

class QWidget;

namespace pindle {

// The desktop's file dialogs, modal over a window of ours. Nothing when the
// user cancels.

// A folder (new folders may be made in the dialog).
std::optional<QString> chooseDirectory(QWidget* parent, const QString& message, const QString& prompt);

// An application's desktop file, starting in the user's applications folder.
std::optional<QString> chooseDesktopFile(QWidget* parent, const QString& prompt);

} // namespace pindle

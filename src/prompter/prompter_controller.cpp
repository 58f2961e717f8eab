#include "prompter/prompter_controller.h"

#include <QRegularExpression>

namespace pindle {

std::optional<QString> PrompterController::open(const QString& script)
{
    static const QRegularExpression word(QStringLiteral("\\w"), QRegularExpression::UseUnicodePropertiesOption);
    if (!script.contains(word))
        return QStringLiteral("This script has no words to read yet.");
    return std::nullopt;
}

} // namespace pindle

/*
 * Compiles a pattern with Unicode classes forced on and reports failure through the return value
 * and the optional error text.
 */
#include "system/regular_expression.h"

namespace pindle {

std::optional<QRegularExpression> makeRegularExpression(const QString& pattern,
                                                        QRegularExpression::PatternOptions options, QString* error)
{
    QRegularExpression expression(pattern, options | QRegularExpression::UseUnicodePropertiesOption);
    if (!expression.isValid()) {
        if (error) {
            *error = QStringLiteral("%1 (at offset %2)")
                         .arg(expression.errorString())
                         .arg(expression.patternErrorOffset());
        }
        return std::nullopt;
    }
    // Success wipes an older message, so a caller may reuse one string.
    if (error)
        error->clear();
    expression.optimize();
    return expression;
}

} // namespace pindle

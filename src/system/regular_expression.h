#pragma once

#include <QRegularExpression>
#include <QString>

#include <optional>

namespace pindle {

// Builds a regular expression the way every pattern in the program expects:
// \w, \d, \b and the POSIX classes cover all scripts, not only ASCII. An
// invalid pattern gives nothing, and `error` (when given) receives the
// engine's message with the offset it refers to.
std::optional<QRegularExpression> makeRegularExpression(const QString& pattern,
                                                        QRegularExpression::PatternOptions options = {},
                                                        QString* error = nullptr);

} // namespace pindle

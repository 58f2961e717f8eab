#pragma once

#include <QString>

namespace pindle {

// The one text folding used wherever people search: commands, clip history,
// notes. Upper and lower case compare alike, accents are dropped and
// full-width and half-width forms compare alike; no locale is involved.
// Queries and the texts they are compared with must both go through it.
QString foldForSearch(const QString& text);

} // namespace pindle

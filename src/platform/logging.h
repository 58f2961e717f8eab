#pragma once

#include <QLoggingCategory>

// The program's log categories. Messages go to standard error, or to the
// journal when Qt was built for it. Levels: an error is qCWarning, the
// default level is qCInfo, an informational note is qCDebug.
Q_DECLARE_LOGGING_CATEGORY(lcLaunch)
Q_DECLARE_LOGGING_CATEGORY(lcClipboard)
Q_DECLARE_LOGGING_CATEGORY(lcSettings)

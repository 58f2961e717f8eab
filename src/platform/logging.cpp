/*
 * Defines the log categories under the names that Qt's filter rules match.
 */
#include "platform/logging.h"

Q_LOGGING_CATEGORY(lcLaunch, "pindle.launch")
Q_LOGGING_CATEGORY(lcClipboard, "pindle.clipboard")
Q_LOGGING_CATEGORY(lcSettings, "pindle.settings")

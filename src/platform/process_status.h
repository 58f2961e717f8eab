#pragma once

#include <QtGlobal>

namespace pindle::ProcessStatus {

// Whether a process with this id exists and has not ended (a zombie that its
// parent has not reaped yet counts as ended).
bool isRunning(qint64 processId);

} // namespace pindle::ProcessStatus

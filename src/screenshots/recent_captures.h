#pragma once

#include "screenshots/captured_screenshot.h"

#include <QList>
#include <QObject>

namespace pindle {

// The screenshots taken during this run, newest first, in memory only.
// Stand-in: the real list also keeps thumbnails and bounds the bytes it holds.
class RecentCaptures : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    static constexpr int limit = 12;

    const QList<CapturedScreenshot>& shots() const { return shots_; }
    // Puts the capture first, replacing one with the same id.
    void add(const CapturedScreenshot& shot);

Q_SIGNALS:
    void shotsChanged();

private:
    QList<CapturedScreenshot> shots_;
};

} // namespace pindle

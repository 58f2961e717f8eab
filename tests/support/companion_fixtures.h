#pragma once

#include "commands/command.h"
#include "system/display_layout.h"

#include <QRectF>
#include <QString>

#include <functional>

namespace pindle::testing {

// A 1000 × 800 display at `x` with a 30-point panel along its top.
inline ScreenDescription screen(const QString& name = QStringLiteral("A"), double x = 0)
{
    ScreenDescription s;
    s.outputName = name;
    s.geometry = QRectF(x, 0, 1000, 800);
    s.availableGeometry = QRectF(x, 30, 1000, 770);
    return s;
}

// A command titled after its id whose run gives `run`'s outcome.
inline Command command(const QString& id, std::function<CommandOutcome()> run)
{
    Command c;
    c.descriptor.id = CommandID(id);
    c.descriptor.title = id;
    c.run = [run = std::move(run)](CommandInvocation) { return run(); };
    return c;
}

} // namespace pindle::testing

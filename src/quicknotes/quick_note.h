#pragma once

#include <QString>
#include <QUuid>

namespace pindle {

// One note, or one prompter script.
struct QuickNote
{
    QUuid id;
    QString title;
    QString body;

    friend bool operator==(const QuickNote&, const QuickNote&) = default;
};

} // namespace pindle

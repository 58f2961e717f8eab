#pragma once

#include "platform/screen_reader.h"

#include <QAccessible>
#include <QList>
#include <QString>

// Hears what the program tells screen readers while it lives, as a reader
// would: each event's kind with the name of the thing it is about.
struct ScreenReaderEar
{
    struct Heard
    {
        QAccessible::Event type;
        QString name;
        bool operator==(const Heard&) const = default;
    };

    ScreenReaderEar()
    {
        pindle::ScreenReader::setListener([this](QAccessibleEvent& event) {
            QAccessibleInterface* about = event.accessibleInterface();
            heard << Heard{event.type(), about ? about->text(QAccessible::Name) : QString()};
        });
    }
    ~ScreenReaderEar() { pindle::ScreenReader::setListener({}); }
    ScreenReaderEar(const ScreenReaderEar&) = delete;
    ScreenReaderEar& operator=(const ScreenReaderEar&) = delete;

    // The names the reader was told took the focus, in order.
    QStringList focused() const
    {
        QStringList names;
        for (const Heard& one : heard)
            if (one.type == QAccessible::Focus)
                names << one.name;
        return names;
    }
    // The names of the things whose name the reader was told changed.
    QStringList renamed() const
    {
        QStringList names;
        for (const Heard& one : heard)
            if (one.type == QAccessible::NameChanged)
                names << one.name;
        return names;
    }

    QList<Heard> heard;
};

inline char* toString(const ScreenReaderEar::Heard& heard)
{
    return QTest::toString(QStringLiteral("%1 %2").arg(int(heard.type)).arg(heard.name));
}

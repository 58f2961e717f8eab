#pragma once

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <optional>

namespace pindle {

// One note, or one prompter script: plain text with a title, as typed.
struct QuickNote
{
    QUuid id;
    QString title;
    QString body;
    bool isPinned = false;
    QDateTime createdAt;
    QDateTime modifiedAt; // when the title or the body last changed

    friend bool operator==(const QuickNote&, const QuickNote&) = default;

    // What lists call the note: its trimmed title, else the first line of
    // its body, else `untitled` (a prompter script's is "New Script"). The
    // stored title stays as typed.
    QString displayTitle(const QString& untitled = QStringLiteral("New Note")) const;
    // The line shown under the title where a preview is wanted: the body's
    // first line, or its second when the first already serves as the title.
    std::optional<QString> previewLine() const;
};

} // namespace pindle

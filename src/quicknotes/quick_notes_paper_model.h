#pragma once

#include <QString>

namespace pindle {

class QuickNotesService;

// Stand-in: the model of a notes paper over one notes service.
class QuickNotesPaperModel
{
public:
    explicit QuickNotesPaperModel(QuickNotesService& service) : service_(service) {}

    QuickNotesService& service() const { return service_; }
    const QString& query() const { return query_; }

private:
    QuickNotesService& service_;
    QString query_;
};

} // namespace pindle

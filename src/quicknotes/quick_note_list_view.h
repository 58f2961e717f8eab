#pragma once

#include "quicknotes/quick_note.h"

#include <QAbstractButton>
#include <QHash>
#include <QList>
#include <QWidget>

#include <optional>

namespace pindle {

class PaperSymbolButton;
class SearchReflow;

// The rows of the notes paper, 26 points each, drawn rather than built, so a
// long list costs only the rows in view. The selected row carries the pin and
// delete buttons; the others show the day the note last changed.
class QuickNoteListView : public QWidget
{
    Q_OBJECT
public:
    static constexpr int rowHeight = 26;

    struct Snapshot
    {
        QList<QuickNote> notes;
        std::optional<QUuid> selectedID;
        std::optional<QUuid> pendingDeleteID;
    };

    explicit QuickNoteListView(QWidget* parent = nullptr);

    void setSnapshot(Snapshot snapshot);
    const Snapshot& snapshot() const { return snapshot_; }
    int rowAt(int y) const;
    // The delete button of the selected row reads "Delete?" while armed.
    PaperSymbolButton* pinButton() const { return pin_; }
    QAbstractButton* deleteButton() const { return delete_; }

    QSize sizeHint() const override;

Q_SIGNALS:
    void selectRequested(const QUuid& id);
    void pinRequested(const QUuid& id);
    void deleteRequested(const QUuid& id);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeButtons();

    Snapshot snapshot_;
    PaperSymbolButton* pin_;
    QAbstractButton* delete_;
    SearchReflow* reflow_;
};

} // namespace pindle

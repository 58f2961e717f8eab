#pragma once

#include "fileshelf/file_shelf_paper_actions.h"

#include <QHash>
#include <QUuid>
#include <QWidget>

class QAbstractButton;
class QLabel;
class QScrollArea;
class QStackedLayout;
class QVBoxLayout;

namespace pindle {

class FileShelfPaperModel;
class FileShelfRow;
class PaperButton;
class PaperSymbolButton;

// The file shelf on a paper: a header with the count, "Add Files…" and the
// two-step "Clear", the message line, the entries on ruled lines (or a text
// when there are none) and a line naming the keys. It shows the model and
// its service as they are at every change, and sends every action to the
// host. It draws no sheet and takes no drops; the host does both.
class FileShelfPaperView : public QWidget
{
    Q_OBJECT
public:
    static const QString emptyText;
    static const QString loadingText;
    static const QString emptyHint;
    static const QString itemsHint;

    explicit FileShelfPaperView(FileShelfPaperModel& model, QWidget* parent = nullptr);
    ~FileShelfPaperView() override;

    FileShelfPaperModel& model() const { return model_; }
    const FileShelfPaperActions& actions() const { return actions_; }
    void setActions(FileShelfPaperActions actions);

    // What the paper shows now, as plain texts (screen readers and tests).
    QString countText() const;
    QString messageText() const;
    QString listText() const; // the text in place of the list, empty when the list shows
    QString hintText() const;
    PaperButton* addButton() const { return addButton_; }
    QAbstractButton* clearButton() const { return clearButton_; }
    PaperSymbolButton* backButton() const { return backButton_; }
    QScrollArea* list() const { return scroll_; }
    // The rows in shelf order.
    QList<FileShelfRow*> rows() const;
    FileShelfRow* row(const QUuid& id) const { return rows_.value(id); }

protected:
    // Tab goes round the paper (its list, then "Add Files…" and "Clear"
    // while they can be used), never out of it.
    bool focusNextPrevChild(bool next) override;

private:
    void refresh();
    void refreshRows();
    void scrollToSelection();

    FileShelfPaperModel& model_;
    FileShelfPaperActions actions_;
    PaperSymbolButton* backButton_ = nullptr;
    QLabel* count_ = nullptr;
    PaperButton* addButton_ = nullptr;
    QAbstractButton* clearButton_ = nullptr;
    QWidget* message_ = nullptr;
    QStackedLayout* body_ = nullptr;
    QLabel* listMessage_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* rowsHost_ = nullptr;
    QVBoxLayout* rowsLayout_ = nullptr;
    QHash<QUuid, FileShelfRow*> rows_;
    QWidget* hint_ = nullptr;
};

} // namespace pindle

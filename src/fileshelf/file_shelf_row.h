#pragma once

#include "fileshelf/file_shelf_drag.h"
#include "fileshelf/file_shelf_item.h"

#include <QIcon>
#include <QStaticText>
#include <QWidget>

#include <functional>

namespace pindle {

class PaperSymbolButton;

// One entry of the shelf paper on a ruled line: the type icon, the name
// (cut in the middle), "Not found" when the file is missing, and, while it
// is selected, a highlighter stroke behind it with its two buttons (show in
// folder, remove). A press selects, a double click shows the file, a press
// moved by 4 points drags the file out.
class FileShelfRow : public QWidget
{
    Q_OBJECT
public:
    struct State
    {
        FileShelfItem item;
        bool isSelected = false;
        bool isUnavailable = false;
        friend bool operator==(const State&, const State&) = default;
    };

    static constexpr int rowHeight = 26;
    static const QString revealLabel;  // "Show in Folder"
    static const QString removeLabel;  // "Remove from shelf"
    static const QString missingLabel; // "Not found"

    explicit FileShelfRow(QWidget* parent = nullptr);
    ~FileShelfRow() override;

    const State& state() const { return state_; }
    void setState(const State& state);

    // "Folder" or "File", the name, and "not found" when missing.
    QString accessibilityLabel() const;

    PaperSymbolButton* revealButton() const { return revealButton_; }
    PaperSymbolButton* removeButton() const { return removeButton_; }
    FileShelfDragHandle& handle() { return handle_; }

    std::function<void()> select;
    std::function<void()> reveal;
    std::function<void()> remove;
    std::function<void(QWidget* source)> dragOut;

    QSize sizeHint() const override { return {240, rowHeight}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

private:
    void placeButtons();
    QRectF missingRect() const;
    qreal buttonsLeft() const;

    State state_;
    QIcon icon_; // of the entry's type, looked up when the entry changes
    // The name as laid out for the last width, so scrolling does not shape
    // the text again for every frame.
    QStaticText name_;
    QString nameFor_;
    qreal nameWidth_ = -1;
    QStaticText missingText_;
    FileShelfDragHandle handle_;
    PaperSymbolButton* revealButton_;
    PaperSymbolButton* removeButton_;
};

} // namespace pindle

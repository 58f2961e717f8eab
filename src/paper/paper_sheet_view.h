#pragma once

#include <QWidget>

#include <optional>

namespace pindle {

// A sheet of paper as a widget: the sheet fills the widget less a margin on
// every side where its shadow falls. Children are laid over the sheet; the
// widget's contents margins keep them on it. Decoration only: hidden from
// screen readers.
class PaperSheetView : public QWidget
{
    Q_OBJECT
public:
    explicit PaperSheetView(QWidget* parent = nullptr, std::optional<int> ruledLineLimit = std::nullopt);

    std::optional<int> ruledLineLimit() const { return ruledLineLimit_; }
    void setRuledLineLimit(std::optional<int> limit);

    // The sheet's rectangle inside the widget.
    QRectF sheetRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<int> ruledLineLimit_;
};

// A small folded note, where a paper is shown folded away.
class FoldedPaperView : public QWidget
{
    Q_OBJECT
public:
    explicit FoldedPaperView(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace pindle

#pragma once

#include <QImage>
#include <QWidget>

#include <optional>

namespace pindle {

// A sheet of paper as a widget: the sheet fills the widget less a margin on
// every side where its shadow falls. Children are laid over the sheet; the
// widget's contents margins keep them on it. Decoration only: hidden from
// screen readers. The sheet is drawn once into an image (its blurred shadow
// is costly) and copied on every repaint until its size, its lines or the
// screen's pixel ratio change.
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
    QImage drawn_;
    QSize drawnSize_;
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

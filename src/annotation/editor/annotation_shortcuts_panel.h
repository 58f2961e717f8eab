#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

namespace pindle {

struct AnnotationShortcutItem
{
    QString keys;
    QString action;
};

struct AnnotationShortcutSection
{
    QString title;
    QList<AnnotationShortcutItem> items;
};

// The list the panel shows, in words: Tools, Edit, Style, View, Finish.
const QList<AnnotationShortcutSection>& annotationShortcutSections();

// The keyboard shortcuts over the canvas: a dimmed backdrop and a card of
// sections in three columns (the editor's list unless given another). A
// click on the backdrop or the close button runs `close`.
class AnnotationShortcutsPanel final : public QWidget
{
    Q_OBJECT
public:
    explicit AnnotationShortcutsPanel(std::function<void()> close, QWidget* parent = nullptr);
    AnnotationShortcutsPanel(std::function<void()> close, QList<AnnotationShortcutSection> sections,
                             QWidget* parent = nullptr);

    const QList<AnnotationShortcutSection>& sections() const { return sections_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QRectF cardRect() const;
    double cardHeight(double width) const;

    std::function<void()> close_;
    QList<AnnotationShortcutSection> sections_;
    QWidget* closeButton_ = nullptr;
};

} // namespace pindle

#pragma once

#include "screenshots/screenshot_paper_model.h"

#include <QAccessible>
#include <QWidget>

#include <functional>
#include <vector>

namespace pindle {

// The screenshot paper drawn on the sheet: the chooser of what to capture
// and where it goes, the finished picture with Copy, Save and Done, the
// text that was read, or why a capture failed. It shows the model and calls
// the actions; the keys are the host's.
class ScreenshotPaperView : public QWidget
{
    Q_OBJECT
public:
    explicit ScreenshotPaperView(ScreenshotPaperModel& model, QWidget* parent = nullptr);

    void setActions(ScreenshotPaperActions actions);
    const ScreenshotPaperActions& actions() const { return actions_; }

    static QString modeTitle(CaptureMode mode);
    static QString destinationTitle(ScreenshotDestination destination);
    static QString hintLine(const std::optional<QString>& shortcut);
    // What a screen reader says of the preview.
    QString previewDescription() const;
    // The labels of the clickable parts now shown, in order (for tests).
    QStringList visibleButtons() const;
    // Clicks the part with this label; false when there is none.
    bool click(const QString& label);

    QSize sizeHint() const override { return {260, 232}; }

    // A part of the paper as drawn: a button (with its action) or a text
    // that screen readers read (without one).
    struct Hit
    {
        QRectF rect;
        QString label;
        QString tip;
        std::function<void()> action;
        QAccessible::Role role = QAccessible::Button;
        QString spoken; // what screen readers say, when not the label
        QString hint;   // screen readers' description
        QString value;
        bool selectable = false;
        bool selected = false;
    };
    // What screen readers find on the paper now, in reading order.
    const std::vector<Hit>& accessibleParts() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

private:
    void layoutAndPaint(QPainter* painter);
    // A text screen readers read where it is drawn.
    void spokenText(const QRectF& rect, const QString& label, const QString& hint = {}, const QString& value = {});
    double keyButton(QPainter* painter, double x, double baseline, const QString& title, const QString& key,
                     const QString& tip, std::function<void()> action, bool trailing = false);

    ScreenshotPaperModel& model_;
    ScreenshotPaperActions actions_;
    // The buttons, and the texts screen readers read (no action).
    std::vector<Hit> hits_;
};

} // namespace pindle

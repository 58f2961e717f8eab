#pragma once

#include "workspace/notch_workspace_notice.h"

#include <QList>
#include <QPainterPath>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QAbstractButton;
class QPainter;

namespace pindle {

// The welcome card under the notch, a sheet of the mascot's paper: first a
// greeting that offers a tour, then four hints on using the notch. A
// painter: the housing hands it its rectangle, paints it and asks it what a
// click hits; buttons send their choice through `choose`.
class NotchWelcomeView
{
public:
    NotchWelcomeView(NotchWelcomeStep step, qreal notchHeight, std::function<void(NotchWelcomeChoice)> choose = {});

    struct Button
    {
        QRectF rect;
        QString title;
        QString symbol;
        bool trailingIcon = false; // the icon after the text
        bool filled = false;       // ink filled, paper-coloured text
        NotchWelcomeChoice choice = NotchWelcomeChoice::done;
    };

    struct Hint
    {
        QString symbol;
        QString text;
        QRectF symbolRect;
        QRectF textRect;
    };

    struct Layout
    {
        QRectF bounds;
        QRectF card;    // the paper, below the notch's height
        QRectF content; // inside the card's side paddings
        // hello
        QRectF hello;
        QRectF title;
        QRectF subtitle;
        // hints
        QList<Hint> hints;
        QList<Button> buttons;
    };

    const NotchWelcomeStep& step() const { return step_; }
    qreal notchHeight() const { return notchHeight_; }

    Layout layout(const QRectF& bounds) const;
    void paint(QPainter& painter, const QRectF& bounds, std::optional<int> pressedButton = std::nullopt) const;
    std::optional<int> buttonAt(const Layout& layout, QPointF point) const;
    // Sends the choice of the button under `point`; true when one was hit.
    bool click(const QRectF& bounds, QPointF point) const;

    // The texts the card shows.
    static QString helloText() { return QStringLiteral("hello"); }
    static QString titleText() { return QStringLiteral("Welcome to Pindle"); }
    static QString subtitleText();
    static QList<std::pair<QString, QString>> hintTexts(const std::optional<QString>& wake);

private:
    NotchWelcomeStep step_;
    qreal notchHeight_;
    std::function<void(NotchWelcomeChoice)> choose_;
};

// The welcome card on screen, over the workspace that shows it: painted in
// the housing while the welcome notice is up, fading in as the housing
// grows; a press on a button shows it pressed, and the release on the same
// button answers through `choose`. It takes no other click. Each button is
// also a keyboard stop and a named button for screen readers: Tab goes from
// one to the next, Space or Enter presses one, Esc closes the card as
// "Got it" does.
class NotchWelcomeWidget : public QWidget
{
public:
    explicit NotchWelcomeWidget(QWidget* parent = nullptr);

    // The buttons as the keyboard and screen readers reach them, in order.
    QList<QAbstractButton*> keyButtons() const;
    // Puts the keyboard on the first button (once the window has it).
    void focusFirstButton();

    // What it shows: the step (none hides it), the notch's height, the
    // housing's content rectangle in this widget, how far the content has
    // come in (0…1) and the housing's outline, which it stays inside.
    void present(const std::optional<NotchWelcomeStep>& step, qreal notchHeight, const QRectF& bounds, qreal shown,
                 const QPainterPath& housing);
    const std::optional<NotchWelcomeStep>& step() const { return step_; }
    QRectF cardBounds() const { return bounds_; }

    std::function<void(NotchWelcomeChoice)> choose;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    NotchWelcomeView view() const;
    void placeKeyButtons();

    std::optional<NotchWelcomeStep> step_;
    qreal notchHeight_ = 0;
    QRectF bounds_;
    QPainterPath housing_;
    qreal shown_ = 0;
    std::optional<int> pressed_;
    QList<QAbstractButton*> keyButtons_;
};

} // namespace pindle

#pragma once

#include "workspace/notch_workspace_notice.h"

#include <QList>
#include <QRectF>
#include <QString>

#include <functional>
#include <optional>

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

} // namespace pindle

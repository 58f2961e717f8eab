#pragma once

#include "agents/agent_session.h"
#include "paper/one_line_text.h"
#include "workspace/notch_workspace_notice.h"

#include <QIcon>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QStringList>

#include <functional>
#include <optional>

class QPainter;

namespace pindle {

// One notice under the notch: a row of a picture, the title and detail, and
// a check mark or an agent's answer buttons (or, for the hover bump, only a
// chevron). A painter: its host lays it out once per notice and size, paints
// it every frame and asks it what a click hits.
class NotchNoticeView
{
public:
    struct Input
    {
        NotchWorkspaceNotice notice = NotchWorkspaceNotice::plain(NotchWorkspaceNotice::Kind::hover);
        int burst = 0;
        qreal arrival = 1; // 0 → 1 as the notice arrives
        bool reduceMotion = false;
        qreal notchHeight = 32;
        QList<QImage> thumbnails; // the newest captures, at most three used
        QIcon fileIcon;           // the first shelf item's icon; null for none
    };

    // Where everything goes in a rectangle. Texts are shaped here.
    struct Layout
    {
        QRectF bounds;
        QRectF row;      // the row with its paddings; the hover chevron's place
        QRectF leading;  // the picture's frame
        QRectF title;
        QRectF detail;
        QRectF trailing; // the check mark, or the buttons together
        QList<QRectF> buttons;
        QStringList buttonLabels;
        // The buttons are Deny and Allow. Not while the detail is cut short:
        // a command is allowed only once all of it has been seen, which the
        // agents tab the notice opens shows.
        bool decides = false;
        OneLineText titleText;
        OneLineText detailText;
    };

    static Layout layout(const Input& input, const QRectF& bounds);
    // Paints the notice; `pressedButton` is drawn pressed.
    static void paint(QPainter& painter, const Input& input, const Layout& layout,
                      std::optional<int> pressedButton = std::nullopt);

    // The answer button under `point`, if any.
    static std::optional<int> buttonAt(const Layout& layout, const QPointF& point);
    // What the button of `layout` answers: deny, allow, or an option's text.
    // None for a notice without buttons, or while the notice is still
    // arriving, so a click meant for something else cannot answer an agent
    // the moment its question drops in under the pointer.
    static std::optional<AgentDecision> decisionOf(const Input& input, const Layout& layout, int button);

    // The row as one element for screen readers: title, then detail.
    static QString accessibleName(const Input& input);
    // The whole, uncut detail of an agent's question; empty otherwise.
    static QString accessibleDescription(const Input& input);
    // The help shown over the notice, as rich text made from plain text
    // (outside text cannot become markup); empty for none.
    static QString toolTip(const Input& input);
    // The hover bump's chevron reads "Open the workspace".
    static QString hoverLabel();
};

} // namespace pindle

#pragma once

#include "paper/continuous_shapes.h"
#include "paper/motion_curves.h"
#include "paper/notch_palette.h"
#include "paper/paper_fonts.h"
#include "workspace/notch_workspace_tab.h"
#include "workspace/notch_workspace_timing.h"

#include <QHash>
#include <QList>
#include <QPixmap>
#include <QRectF>
#include <QSet>
#include <QString>

#include <optional>

class QPainter;

namespace pindle {

// The bar of the seven tabs under the expanded workspace's header. The
// selected tab sits in a paper-coloured pill that slides to the next one on
// two springs, the front edge faster than the back one, so it stretches
// while it travels. Tabs with unseen items carry an orange dot; the agents
// tab is drawn in the agents' colours and, selected, over a band of them
// that drifts without end. Painted by its owner's widget; positions are in
// the bar's own coordinates, the bar 38 points high.
class NotchTabBar
{
public:
    static constexpr qreal height = 38;
    // Under this expanded width the bar shows symbols only.
    static constexpr qreal narrowWidth = 560;

    static QString title(NotchWorkspaceTab tab);
    static QString symbol(NotchWorkspaceTab tab);
    // The tooltip: the title, with the tab's shortcut in parentheses when it has one.
    static QString help(NotchWorkspaceTab tab, const QHash<NotchWorkspaceTab, QString>& shortcuts);

    // Each tab button's frame, in tab order, in a bar `width` wide.
    static QList<QRectF> tabFrames(qreal width, bool narrow);
    // The pill moves forward when the new tab comes after the previous one
    // or is the previous one.
    static bool movesForward(NotchWorkspaceTab selected, NotchWorkspaceTab previous);

    // Follows the selected tab: a new one starts the pill's springs (or
    // moves it at once under reduced motion or on the first layout); the
    // same tab leaves the pill where it is going.
    void follow(NotchWorkspaceTab selected, NotchWorkspaceTab previous, qreal width, bool narrow,
                const NotchWorkspaceTiming& timing, bool reduceMotion, double now);
    // Whether the pill still moves at `now` (settled springs stop here).
    bool isMoving(double now) const;
    QRectF pill(double now) const;

    std::optional<NotchWorkspaceTab> tabAt(const QPointF& point) const;
    const QList<QRectF>& frames() const { return frames_; }

    // `drift`: 0 to 1, how far the agents' glow has drifted along its period.
    void paint(QPainter& painter, const QSet<NotchWorkspaceTab>& unseen, double drift, double now) const;
    // Lets go of the rows' pictures; the next paint makes them again.
    void releasePictures() { rows_[0] = rows_[1] = QPixmap(); }
    qsizetype keptPictureBytes() const
    {
        return qsizetype(rows_[0].width()) * rows_[0].height() * 4 + qsizetype(rows_[1].width()) * rows_[1].height() * 4;
    }

private:
    void paintRow(QPainter& painter, bool highlight, NotchWorkspaceTab selected, double drift) const;
    void paintLabel(QPainter& painter, NotchWorkspaceTab tab, bool highlight, bool glowing, double drift) const;
    // The two rows as pictures, drawn once per width and pixel ratio.
    const QPixmap& row(bool highlight, qreal ratio) const;

    QList<QRectF> frames_;
    qreal width_ = -1;
    bool narrow_ = false;
    std::optional<NotchWorkspaceTab> selected_;
    SpringValue leading_;
    SpringValue trailing_;
    mutable QPixmap rows_[2];
};

} // namespace pindle

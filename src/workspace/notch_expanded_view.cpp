/*
 * Divides the expanded workspace into a header with a status pill, a tab bar, a tool area and a
 * line of key hints, and paints them. The static layout function works out the rects and texts
 * from the model, the snapshot and the size; paint then draws from that layout, taking motion,
 * timing and unseen marks from its other arguments. NotchStatusLook::of decides how a notice looks
 * and what a click on it does, and both the measuring and the painting of the pill depend on it.
 * When layout starts to read another snapshot field, readsChange has to compare it too.
 */
#include "workspace/notch_expanded_view.h"

#include "paper/symbol_icons.h"
#include "workspace/notch_chrome.h"
#include "workspace/notch_notice_texts.h"
#include "workspace/notch_workspace_model.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace pindle {

namespace {

using Kind = NotchWorkspaceNotice::Kind;
using Click = NotchStatusLook::Click;

constexpr qreal statusPadding = 9;
constexpr qreal statusSymbolSize = 10;
constexpr qreal statusSpacing = 5;
constexpr qreal paperclipSize = 12;
constexpr qreal paperclipLeading = 18;

QFont statusFont() { return PaperFonts::interface(11, QFont::Medium); }

// The default tab is for looks whose click does not select one; each selectTab look below names
// its own.
NotchStatusLook look(QString symbol, QColor tint, double hold, Click click,
                     NotchWorkspaceTab tab = NotchWorkspaceTab::commands)
{
    return NotchStatusLook{std::move(symbol), std::move(tint), hold, click, tab};
}

// The paperclip in the metal gradient at `ratio` pixels per point, made
// once for the last density asked for: the header draws it on every paint.
const QImage& metalPaperclip(qreal ratio)
{
    static QImage kept;
    // One image is kept, so asking for another ratio replaces it. The returned reference then
    // shows the new image, and callers should use it before calling again.
    if (!kept.isNull() && kept.devicePixelRatio() == ratio)
        return kept;
    const QPixmap shape = SymbolIcons::pixmap(QStringLiteral("paperclip"), paperclipSize, Qt::white, ratio);
    // A missing symbol leaves the kept image null, so the next call tries again instead of
    // remembering the failure.
    if (shape.isNull()) {
        kept = QImage();
        return kept;
    }
    QImage metal(shape.size(), QImage::Format_ARGB32_Premultiplied);
    metal.setDevicePixelRatio(ratio);
    metal.fill(Qt::transparent);
    QPainter tint(&metal);
    tint.drawPixmap(0, 0, shape);
    // SourceIn keeps the gradient only where the shape is already opaque, so the shape's alpha
    // matters and its white does not.
    tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
    const QSizeF logical = shape.deviceIndependentSize();
    // Both the fill and the gradient use logical points, because the image carries the pixel
    // ratio.
    tint.fillRect(QRectF(QPointF(), logical), NotchPalette::metal(QRectF(QPointF(), logical)));
    // The painter has to let go of the image before it is moved into the static.
    tint.end();
    kept = std::move(metal);
    return kept;
}

// The paperclip in the metal gradient, tipped back.
void paintPaperclip(QPainter& painter, const QRectF& rect)
{
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QImage& metal = metalPaperclip(ratio);
    if (metal.isNull())
        return;
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Moving the origin to the centre makes the clip turn about its own middle. The negative angle
    // turns it anticlockwise, and the image is then drawn centred on that origin.
    painter.translate(rect.center());
    painter.rotate(-28);
    const QSizeF logical = metal.deviceIndependentSize();
    painter.drawImage(QPointF(-logical.width() / 2, -logical.height() / 2), metal);
    painter.restore();
}

void paintStatus(QPainter& painter, const QRectF& rect, const NotchWorkspaceNotice& notice, const QString& title,
                 const NotchWorkspaceTiming& timing)
{
    const NotchStatusLook shown = NotchStatusLook::of(notice, timing);
    painter.fillPath(ContinuousShapes::capsule(rect), NotchPalette::well());
    qreal x = rect.left() + statusPadding;
    if (!shown.symbol.isEmpty()) {
        SymbolIcons::paint(painter, shown.symbol, QRectF(x, rect.top(), statusSymbolSize, rect.height()),
                           statusSymbolSize, shown.tint);
        // Without a symbol the title starts right after the padding. statusWidth leaves out the
        // same two values, and the two have to stay in step or the title is cut short or sits off
        // balance.
        x += statusSymbolSize + statusSpacing;
    }
    painter.setFont(statusFont());
    painter.setPen(NotchPalette::ink());
    // In a pill of full statusWidth this comes to the title's advance plus 2, so the title is
    // drawn whole. Only a pill that layout narrowed for lack of room gets an ellipsis.
    const QRectF text(x, rect.top(), std::max<qreal>(0, rect.right() - statusPadding - x + 1), rect.height());
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     QFontMetricsF(statusFont()).elidedText(title, Qt::ElideRight, text.width()));
}

} // namespace

NotchStatusLook NotchStatusLook::of(const NotchWorkspaceNotice& notice, const NotchWorkspaceTiming& timing)
{
    const QColor muted = NotchPalette::muted();
    const QColor amber = NotchPalette::amber();
    const QString check = QStringLiteral("checkmark.circle.fill");
    const QString warning = QStringLiteral("exclamationmark.triangle.fill");
    switch (notice.kind()) {
    case Kind::fileAdded:
        return look(check, muted, timing.noticeHold, Click::selectTab, NotchWorkspaceTab::shelf);
    case Kind::copied:
        return look(check, muted, timing.noticeHold, Click::selectTab, NotchWorkspaceTab::clipboard);
    case Kind::alarm:
        return look(QStringLiteral("timer"), NotchPalette::accent(), 0, Click::clearStatus);
    case Kind::agentAsks:
        return look(QStringLiteral("hand.raised.fill"), amber, 0, Click::selectTab, NotchWorkspaceTab::agents);
    case Kind::agentDone:
        return look(check, muted, timing.noticeHold, Click::selectTab, NotchWorkspaceTab::agents);
    case Kind::welcome:
    case Kind::hover:
        return look(QString(), muted, 0, Click::clearStatus);
    case Kind::network: {
        const NetworkNotice* network = notice.networkNotice();
        // A network notice without its details is shown as online.
        switch (network ? network->kind() : NetworkNotice::Kind::online) {
        case NetworkNotice::Kind::speed:
            return look(QStringLiteral("speedometer"), muted, timing.noticeHold, Click::clearStatus);
        case NetworkNotice::Kind::offline:
            return look(QStringLiteral("wifi.slash"), amber, timing.failureHold, Click::clearStatus);
        case NetworkNotice::Kind::online:
            return look(QStringLiteral("wifi"), muted, timing.noticeHold, Click::clearStatus);
        case NetworkNotice::Kind::speedFailed:
            return look(warning, amber, timing.failureHold, Click::clearStatus);
        }
        break;
    }
    case Kind::captured:
        return look(check, muted, timing.noticeHold, Click::selectTab, NotchWorkspaceTab::captures);
    case Kind::captureFailed:
    case Kind::noTextFound:
        return look(warning, amber, timing.failureHold, Click::selectTab, NotchWorkspaceTab::captures);
    case Kind::capturePermission:
        // No settings pane grants screen capture on X11: the help is all there is.
        return look(warning, amber, timing.noticeHold, Click::showsHelp);
    case Kind::captureCancelled:
        return look(QStringLiteral("xmark.circle"), muted, timing.cancelHold, Click::selectTab,
                    NotchWorkspaceTab::captures);
    case Kind::shelfFull:
        return look(QStringLiteral("tray.full.fill"), amber, timing.failureHold, Click::selectTab,
                    NotchWorkspaceTab::shelf);
    case Kind::keepAwakeOff:
        return look(QStringLiteral("moon.zzz"), muted, timing.noticeHold, Click::clearStatus);
    }
    // Reached only by a value outside the cases above, which gets the same plain look as a welcome
    // or hover notice.
    return look(QString(), muted, 0, Click::clearStatus);
}

bool NotchExpandedView::isNarrow(const NotchWorkspaceModel& model)
{
    // Goes by the model's grid width, not by the size handed to layout, so the answer does not
    // depend on that size.
    return model.layout().gridWidth() < NotchTabBar::narrowWidth;
}

QString NotchExpandedView::statusTitle(const NotchWorkspaceNotice& notice)
{
    return NoticeTexts::title(notice);
}

qreal NotchExpandedView::statusWidth(const NotchWorkspaceNotice& notice)
{
    // Timing affects only how long a look holds, never its symbol, so the standard timing gives
    // the right width whatever timing the model uses.
    const bool symbol = !NotchStatusLook::of(notice, NotchWorkspaceTiming::standard()).symbol.isEmpty();
    return 2 * statusPadding + (symbol ? statusSymbolSize + statusSpacing : 0)
           + QFontMetricsF(statusFont()).horizontalAdvance(statusTitle(notice)) + 1;
}

NotchExpandedView::Layout NotchExpandedView::layout(const NotchWorkspaceModel& model, const NotchWorkspaceData& data,
                                                    NotchWorkspaceTab tab, const QSizeF& size)
{
    Layout out;
    out.size = size;
    out.tab = tab;
    out.narrow = isNarrow(model);
    const qreal width = size.width();
    const QSizeF notch = model.layout().notchSize;
    const qreal header = notch.height();

    // Centred across the top and as large as the notch: a notch 200 wide in a view of 600 covers
    // 200 to 400.
    out.closeArea = QRectF((width - notch.width()) / 2, 0, notch.width(), header);
    // The box is 12 * 1.4 = 16.8 on a side, and a 12 point square turned by 28 degrees spans about
    // 16.2, so the tilted clip stays inside.
    out.paperclip = QRectF(paperclipLeading, (header - paperclipSize * 1.4) / 2, paperclipSize * 1.4,
                           paperclipSize * 1.4);
    if (model.status()) {
        out.status = model.status();
        out.statusTitle = statusTitle(*out.status);
        // The pill may use only the space between the notch and the right padding. With the notch
        // ending at 400 in a view of 600, that is 200 less the padding; a longer title is
        // shortened when painted. With no space left the pill is empty and paint skips it.
        const qreal room = std::max<qreal>(0, width - sidePadding - out.closeArea.right());
        const qreal pillWidth = std::min(statusWidth(*out.status), room);
        out.statusPill = QRectF(width - sidePadding - pillWidth, (header - statusHeight) / 2, pillWidth, statusHeight);
    }
    out.tabBar = QRectF(0, header, width, NotchTabBar::height);
    // Measured up from the bottom edge, while the tab bar is measured down from the header. The
    // tool area gets what lies between, and a height of 0 when the two would overlap.
    const qreal hintsTop = size.height() - sidePadding - hintsHeight;
    out.hintsRect = QRectF(sidePadding, hintsTop, std::max<qreal>(0, width - 2 * sidePadding), hintsHeight);
    out.hints = keyHints(tab, data.returnPastes);
    out.tool = QRectF(sidePadding, out.tabBar.bottom(), std::max<qreal>(0, width - 2 * sidePadding),
                      std::max<qreal>(0, hintsTop - out.tabBar.bottom()));
    if (tab == NotchWorkspaceTab::commands) {
        // Laid out from its own origin, not the view's. Painting moves the painter to the tool's
        // top left first, and points for hit tests need the same offset taken off.
        out.commands = NotchCommandsTab::layout(model, data, out.tool.width());
    } else {
        out.toolTitle = NotchTabBar::title(tab);
        const QString note = data.toolNotes.value(tab);
        const int count = model.count(tab);
        // A note takes the place of the count. A count of 0 reads "0 items".
        out.toolDetail = !note.isEmpty() ? note
                         : count == 1    ? QStringLiteral("1 item")
                                         : QStringLiteral("%1 items").arg(count);
    }
    return out;
}

bool NotchExpandedView::readsChange(NotchWorkspaceTab tab, const NotchWorkspaceData& a, const NotchWorkspaceData& b)
{
    if (a.returnPastes != b.returnPastes || a.toolNotes.value(tab) != b.toolNotes.value(tab))
        return true;
    // Other tabs take nothing more from the snapshot in layout; their item count comes from the
    // model, which is not compared here.
    if (tab != NotchWorkspaceTab::commands)
        return false;
    // These are the snapshot fields that the commands layout reads. A field missing from the list
    // would leave a caller relying on this answer with an outdated layout. For the note's details
    // only presence is compared, because the layout keeps no more than whether there are any.
    return a.commands != b.commands || a.choices != b.choices || a.choicesTitle != b.choicesTitle
           || a.commandNoteDetails.isEmpty() != b.commandNoteDetails.isEmpty()
           || a.shortcutLabels != b.shortcutLabels || a.screenshotDefaultMode != b.screenshotDefaultMode;
}

void NotchExpandedView::paint(QPainter& painter, const Layout& layout, const NotchWorkspaceModel& model, double now,
                              double drift, const SearchReflow* reflow, const StatusMotion& status) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    paintPaperclip(painter, layout.paperclip);

    const NotchWorkspaceTiming& timing = model.timing();
    const auto paintPill = [&](const NotchWorkspaceNotice& notice, const QRectF& rect, const QString& title,
                               qreal presence) {
        // An empty rect means the header had no room for the pill.
        if (presence <= 0 || rect.isEmpty())
            return;
        painter.save();
        // Multiplied, so a fade already set on the painter still applies to the pill.
        painter.setOpacity(painter.opacity() * presence);
        if (!model.reduceMotion()) {
            // Runs from materializeScale at presence 0 to full size at 1: with a scale of 0.8, a
            // presence of 0.5 gives 0.9. With reduced motion this is skipped and the pill only
            // fades.
            const qreal scale = timing.materializeScale + (1 - timing.materializeScale) * presence;
            // Moving to the centre and back makes the pill grow about its middle instead of the
            // view's corner.
            painter.translate(rect.center());
            painter.scale(scale, scale);
            painter.translate(-rect.center());
        }
        paintStatus(painter, rect, notice, title, timing);
        painter.restore();
    };
    // Drawn before the current pill, so the new notice lies on top where the two overlap. Its
    // title is worked out again because the layout holds only the current notice's.
    if (status.leaving)
        paintPill(*status.leaving, status.leavingRect, statusTitle(*status.leaving), status.leave);
    if (layout.status)
        paintPill(*layout.status, layout.statusPill, layout.statusTitle, status.appear);

    // The tab bar draws from its own origin. The restore after it matters, since the tool's offset
    // below is counted from the view's corner.
    painter.save();
    painter.translate(layout.tabBar.topLeft());
    tabBar_.paint(painter, model.unseen(), drift, now);
    painter.restore();

    painter.save();
    painter.translate(layout.tool.topLeft());
    if (layout.tab == NotchWorkspaceTab::commands) {
        commands_.paint(painter, layout.commands, reflow);
    } else if (!layout.hostsTool) {
        const QRectF tool(QPointF(), layout.tool.size());
        NotchChrome::paintToolHeader(painter, tool, layout.toolTitle, layout.toolDetail, NotchPalette::muted());
        const qreal top = NotchChrome::toolHeaderHeight + NotchChrome::toolHeaderBottom;
        NotchChrome::paintEmptyState(painter, tool.adjusted(0, top, 0, 0), NotchTabBar::symbol(layout.tab),
                                     QStringLiteral("This tab's tools are not built yet"));
    }
    painter.restore();

    // The hints' rect is in view coordinates, so it is drawn once the tool's offset has been
    // undone.
    hintLine_.paint(painter, layout.hintsRect, layout.hints);
    painter.restore();
}

} // namespace pindle

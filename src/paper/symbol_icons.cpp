/*
 * Turns symbol names into tinted pictures. A fixed table maps each name to an SVG in the program's
 * resources; pixmap() renders it at device resolution, replaces its colour and keeps the result in
 * a cache; paint() centres that picture in a rectangle. A failure travels along the same path as
 * an empty value: an unknown name gives an empty path, then a null pixmap, and in the end nothing
 * is drawn. The table and the cache are function statics, made on first use and shared by every
 * caller.
 */
#include "paper/symbol_icons.h"

#include <QCache>
#include <QHash>
#include <QPainter>
#include <QSvgRenderer>

namespace pindle::SymbolIcons {

namespace {

// A symbol is drawable only when it has an entry here, since resourcePath() has no fallback to a
// file of the same name. Different symbols may lead to the same icon: laptopcomputer and
// internaldrive both give laptop, and wifi and network both give wifi-high.
const QHash<QString, QString>& table()
{
    // Keys must stay unique. QHash takes the pairs in order, and a second pair with the same key
    // would silently replace the first.
    static const QHash<QString, QString> names{
        {QStringLiteral("paperclip"), QStringLiteral("paperclip")},
        {QStringLiteral("pin"), QStringLiteral("push-pin")},
        {QStringLiteral("pin.fill"), QStringLiteral("push-pin-fill")},
        {QStringLiteral("pin.slash"), QStringLiteral("push-pin-slash")},
        {QStringLiteral("star"), QStringLiteral("star")},
        {QStringLiteral("star.fill"), QStringLiteral("star-fill")},
        {QStringLiteral("doc.on.doc"), QStringLiteral("copy")},
        {QStringLiteral("doc.on.clipboard"), QStringLiteral("clipboard-text")},
        {QStringLiteral("arrow.right.doc.on.clipboard"), QStringLiteral("clipboard")},
        {QStringLiteral("trash"), QStringLiteral("trash")},
        {QStringLiteral("magnifyingglass"), QStringLiteral("magnifying-glass")},
        {QStringLiteral("text.alignleft"), QStringLiteral("text-align-left")},
        {QStringLiteral("link"), QStringLiteral("link")},
        {QStringLiteral("photo"), QStringLiteral("image")},
        {QStringLiteral("pencil"), QStringLiteral("pencil-simple")},
        {QStringLiteral("chevron.left"), QStringLiteral("caret-left")},
        {QStringLiteral("xmark"), QStringLiteral("x")},
        {QStringLiteral("record.circle"), QStringLiteral("record")},
        {QStringLiteral("pause.circle"), QStringLiteral("pause-circle")},
        {QStringLiteral("hand.raised"), QStringLiteral("hand")},
        {QStringLiteral("clock"), QStringLiteral("clock")},
        // Drawn for Pindle in the same style (see resources/icons/README).
        {QStringLiteral("square.and.pencil"), QStringLiteral("note-pencil")},
        {QStringLiteral("plus"), QStringLiteral("plus")},
        {QStringLiteral("minus"), QStringLiteral("minus")},
        {QStringLiteral("play.fill"), QStringLiteral("play-fill")},
        {QStringLiteral("pause.fill"), QStringLiteral("pause-fill")},
        {QStringLiteral("mic.fill"), QStringLiteral("microphone-fill")},
        {QStringLiteral("speedometer"), QStringLiteral("gauge")},
        {QStringLiteral("exclamationmark.triangle.fill"), QStringLiteral("warning-fill")},
        {QStringLiteral("folder"), QStringLiteral("folder")},
        {QStringLiteral("doc"), QStringLiteral("file")},
        {QStringLiteral("xmark.circle"), QStringLiteral("x-circle")},
        {QStringLiteral("exclamationmark.triangle"), QStringLiteral("warning")},
        // The annotation editor's tools and toolbar.
        {QStringLiteral("cursorarrow"), QStringLiteral("cursor")},
        {QStringLiteral("rectangle"), QStringLiteral("rectangle")},
        {QStringLiteral("rectangle.fill"), QStringLiteral("rectangle-fill")},
        {QStringLiteral("arrow.up.right"), QStringLiteral("arrow-up-right")},
        {QStringLiteral("scribble"), QStringLiteral("scribble")},
        {QStringLiteral("highlighter"), QStringLiteral("highlighter")},
        {QStringLiteral("textformat"), QStringLiteral("text-t")},
        {QStringLiteral("crop"), QStringLiteral("crop")},
        {QStringLiteral("arrow.up.left.and.arrow.down.right"), QStringLiteral("arrows-out-simple")},
        {QStringLiteral("arrow.uturn.backward"), QStringLiteral("arrow-u-up-left")},
        {QStringLiteral("arrow.uturn.forward"), QStringLiteral("arrow-u-up-right")},
        {QStringLiteral("minus.magnifyingglass"), QStringLiteral("magnifying-glass-minus")},
        {QStringLiteral("plus.magnifyingglass"), QStringLiteral("magnifying-glass-plus")},
        {QStringLiteral("keyboard"), QStringLiteral("keyboard")},
        {QStringLiteral("lineweight"), QStringLiteral("line-segment")},
        {QStringLiteral("textformat.size"), QStringLiteral("text-aa")},
        // The commands of the command paper.
        {QStringLiteral("camera.viewfinder"), QStringLiteral("camera")},
        {QStringLiteral("ellipsis"), QStringLiteral("dots-three")},
        {QStringLiteral("tray.full"), QStringLiteral("tray")},
        {QStringLiteral("note.text"), QStringLiteral("note")},
        {QStringLiteral("eyedropper"), QStringLiteral("eyedropper")},
        {QStringLiteral("text.viewfinder"), QStringLiteral("scan")},
        {QStringLiteral("gearshape"), QStringLiteral("gear")},
        {QStringLiteral("timer"), QStringLiteral("timer")},
        {QStringLiteral("cup.and.saucer"), QStringLiteral("coffee")},
        {QStringLiteral("cup.and.saucer.fill"), QStringLiteral("coffee-fill")},
        {QStringLiteral("laptopcomputer"), QStringLiteral("laptop")},
        // The onboarding's privacy promises and its replay hint.
        {QStringLiteral("internaldrive"), QStringLiteral("laptop")},
        {QStringLiteral("lock.shield"), QStringLiteral("check-circle-fill")},
        {QStringLiteral("network"), QStringLiteral("wifi-high")},
        {QStringLiteral("arrow.counterclockwise"), QStringLiteral("arrow-u-up-left")},
        {QStringLiteral("laptopcomputer.slash"), QStringLiteral("laptop-slash")},
        {QStringLiteral("wifi.slash"), QStringLiteral("wifi-slash")},
        // The notch workspace: tabs, notices, live activities and capture modes.
        {QStringLiteral("command"), QStringLiteral("command")},
        {QStringLiteral("sparkles"), QStringLiteral("sparkle")},
        {QStringLiteral("photo.on.rectangle.angled"), QStringLiteral("images")},
        {QStringLiteral("bell.and.waves.left.and.right.fill"), QStringLiteral("bell-ringing-fill")},
        {QStringLiteral("capslock"), QStringLiteral("arrow-fat-line-up")},
        {QStringLiteral("capslock.fill"), QStringLiteral("arrow-fat-line-up-fill")},
        {QStringLiteral("checkmark.circle.fill"), QStringLiteral("check-circle-fill")},
        {QStringLiteral("checkmark"), QStringLiteral("check")},
        {QStringLiteral("chevron.compact.down"), QStringLiteral("caret-down")},
        {QStringLiteral("chevron.down"), QStringLiteral("caret-down")},
        {QStringLiteral("chevron.up"), QStringLiteral("caret-up")},
        {QStringLiteral("chevron.right"), QStringLiteral("caret-right")},
        {QStringLiteral("hand.raised.fill"), QStringLiteral("hand-fill")},
        {QStringLiteral("moon.zzz"), QStringLiteral("moon-stars")},
        {QStringLiteral("tray.full.fill"), QStringLiteral("tray-fill")},
        {QStringLiteral("wifi"), QStringLiteral("wifi-high")},
        {QStringLiteral("arrow.right"), QStringLiteral("arrow-right")},
        {QStringLiteral("hand.draw"), QStringLiteral("hand-grabbing")},
        {QStringLiteral("hand.point.up.left.fill"), QStringLiteral("hand-pointing-fill")},
        {QStringLiteral("cursorarrow.motionlines"), QStringLiteral("cursor-click")},
        {QStringLiteral("tray.and.arrow.down"), QStringLiteral("tray-arrow-down")},
        {QStringLiteral("rectangle.dashed"), QStringLiteral("selection")},
        {QStringLiteral("macwindow"), QStringLiteral("app-window")},
        {QStringLiteral("display"), QStringLiteral("monitor")},
        {QStringLiteral("xmark.circle.fill"), QStringLiteral("x-circle-fill")},
        {QStringLiteral("exclamationmark.circle.fill"), QStringLiteral("warning-circle-fill")},
        {QStringLiteral("square.and.arrow.down"), QStringLiteral("download-simple")},
        {QStringLiteral("arrow.up.forward.app"), QStringLiteral("arrow-square-out")},
        {QStringLiteral("arrow.down.to.line"), QStringLiteral("arrow-line-down")},
        {QStringLiteral("text.bubble"), QStringLiteral("chat-text")},
        {QStringLiteral("square.split.2x1"), QStringLiteral("columns")},
        {QStringLiteral("pencil.tip.crop.circle"), QStringLiteral("pencil-circle")},
        {QStringLiteral("arrowshape.turn.up.left.fill"), QStringLiteral("arrow-bend-up-left-fill")},
        {QStringLiteral("return"), QStringLiteral("arrow-elbow-down-left")},
        {QStringLiteral("folder.fill"), QStringLiteral("folder-fill")},
        {QStringLiteral("doc.fill"), QStringLiteral("file-fill")},
    };
    return names;
}

} // namespace

// For pin the table gives push-pin and the result is :/icons/push-pin.svg, a path in the Qt
// resource system. An empty string means that the symbol has no entry; a path does not tell
// whether the file exists, which shows only when pixmap() loads it.
QString resourcePath(const QString& symbol)
{
    const auto found = table().constFind(symbol);
    if (found == table().cend())
        return {};
    return QStringLiteral(":/icons/") + *found + QStringLiteral(".svg");
}

// The size is in points and the picture is square. While a picture is cached, calls with the same
// four arguments are answered from there; otherwise the SVG is parsed and rendered again. Failed
// symbols are not remembered, so each call for one repeats the lookup, and the load when there is
// a path.
QPixmap pixmap(const QString& symbol, qreal size, const QColor& color, qreal devicePixelRatio)
{
    // Each entry costs 1, so up to 400 pictures are held, whatever their pixel size, and the least
    // recently used go first.
    static QCache<QString, QPixmap> cache(400);
    // Whatever changes the pixels has to be in the key. The colour goes in with its alpha, so a
    // hovered button's stronger ink gets its own entry, and a colour that fades through many
    // alphas fills the cache with as many. The bars keep neighbouring numbers from running
    // together.
    const QString key = symbol + QLatin1Char('|') + QString::number(size) + QLatin1Char('|')
                        + QString::number(color.rgba64(), 16) + QLatin1Char('|') + QString::number(devicePixelRatio);
    // Returned as a copy, which shares the pixels and stays valid after the cache drops the entry.
    if (QPixmap* cached = cache.object(key))
        return *cached;
    const QString path = resourcePath(symbol);
    if (path.isEmpty())
        return {};
    QSvgRenderer renderer(path);
    if (!renderer.isValid())
        return {};
    // Rounded up so the picture is not short of pixels: 15 points at ratio 1.5 give 22.5, so 23.
    // The minimum of 1 keeps a size of zero from making a null image, on which a painter cannot
    // work.
    const int side = qMax(1, qCeil(size * devicePixelRatio));
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels; without this, leftovers would count as coverage and be
    // tinted below.
    image.fill(Qt::transparent);
    {
        // The inner block ends the painter before the image is moved from.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter, QRectF(0, 0, side, side));
        // The icons are drawn in one colour: keep their coverage, take ours.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        // Source-in multiplies the colour by the alpha already there: half-transparent ink on an
        // edge pixel covered by half comes out at 0.25, and empty pixels stay empty.
        painter.fillRect(image.rect(), color);
    }
    QPixmap result = QPixmap::fromImage(std::move(image));
    result.setDevicePixelRatio(devicePixelRatio);
    cache.insert(key, new QPixmap(result));
    return result;
}

void paint(QPainter& painter, const QString& symbol, const QRectF& rect, qreal size, const QColor& color)
{
    // Only the device's ratio counts here, not a scale set on the painter; under such a scale the
    // picture is stretched.
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QPixmap icon = pixmap(symbol, size, color, ratio);
    if (icon.isNull())
        return;
    // A size of 16 in a rectangle 28 by 28 at the origin lands at 6, 6. The size is not limited by
    // the rectangle, so a larger symbol reaches out evenly on opposite sides.
    const QRectF target(rect.center().x() - size / 2, rect.center().y() - size / 2, size, size);
    painter.drawPixmap(target, icon, QRectF(icon.rect()));
}

} // namespace pindle::SymbolIcons

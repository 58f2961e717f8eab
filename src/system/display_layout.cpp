/*
 * Turns a snapshot of the screens into identifiers, names, desktop rectangles, notches and stages,
 * and looks screens up by identifier, by point or by preference. Within a layout a screen is known
 * by its index, and index 0, the primary, anchors the conversion from Qt's y-down geometry. The
 * free functions at the end take a new snapshot on each call, trading a QScreen pointer for an
 * index on the way in and an index for a pointer on the way out. That works because snapshot and
 * pointer list both follow the order of QGuiApplication::screens().
 */
#include "system/display_layout.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

namespace pindle {

namespace {

QScreen* screenAt(std::optional<qsizetype> index)
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    // The index comes from a layout taken a moment before this list, so it is checked against the
    // list as it is now.
    if (!index || *index < 0 || *index >= screens.size())
        return nullptr;
    return screens[*index];
}

std::optional<qsizetype> indexOf(const QScreen* screen)
{
    // The cast only lets the pointer be compared with the list's non-const elements. A null or
    // removed screen is not in the list and gives -1.
    const qsizetype index = QGuiApplication::screens().indexOf(const_cast<QScreen*>(screen));
    if (index < 0)
        return std::nullopt;
    return index;
}

} // namespace

DisplayLayout::DisplayLayout(QList<ScreenDescription> screens) : screens_(std::move(screens)) {}

ScreenDescription DisplayLayout::describe(const QScreen* screen)
{
    // The values follow the field order of ScreenDescription. Trimming turns a serial of blanks
    // into an empty one, so baseIdentifier() falls back to the output name.
    return {screen->name(),
            screen->manufacturer().trimmed(),
            screen->model().trimmed(),
            screen->serialNumber().trimmed(),
            QRectF(screen->geometry()),
            QRectF(screen->availableGeometry()),
            screen->devicePixelRatio()};
}

DisplayLayout DisplayLayout::current()
{
    QList<ScreenDescription> screens;
    for (const QScreen* screen : QGuiApplication::screens())
        screens.append(describe(screen));
    return DisplayLayout(std::move(screens));
}

DesktopCoordinates DisplayLayout::coordinates() const
{
    // Every conversion is relative to the primary screen, so rectangles from one layout can be
    // compared with each other; without screens an empty rectangle stands in.
    return DesktopCoordinates(screens_.isEmpty() ? QRectF() : screens_.first().geometry);
}

QString DisplayLayout::baseIdentifier(qsizetype index) const
{
    const ScreenDescription& screen = screens_.at(index);
    if (!screen.serialNumber.isEmpty())
        return screen.manufacturer + QLatin1Char('/') + screen.model + QLatin1Char('/') + screen.serialNumber;
    if (!screen.outputName.isEmpty())
        return screen.outputName;
    // The last resort counts from 1, so index 0 gives "screen-1".
    return QStringLiteral("screen-%1").arg(index + 1);
}

QString DisplayLayout::identifier(qsizetype index) const
{
    // The first screen with a given base keeps it unchanged and later ones get a suffix: with base
    // "A/B/7" on DP-1 and then on DP-2, the results are "A/B/7" and "A/B/7@DP-2".
    const QString base = baseIdentifier(index);
    int earlier = 0;
    for (qsizetype i = 0; i < index; ++i) {
        if (baseIdentifier(i) == base)
            ++earlier;
    }
    if (earlier == 0)
        return base;
    // Two monitors of one model that report the same serial: tell them
    // apart by where they are plugged in.
    QString distinct = base + QLatin1Char('@') + screens_.at(index).outputName;
    for (qsizetype i = 0; i < index; ++i) {
        // Compares with the finished identifiers of earlier screens, so a second "A/B/7@DP-2" at
        // index 2 becomes "A/B/7@DP-2#3". The recursion ends because it goes to lower indexes
        // only.
        if (identifier(i) == distinct)
            return distinct + QLatin1Char('#') + QString::number(index + 1);
    }
    return distinct;
}

bool DisplayLayout::isBuiltIn(qsizetype index) const
{
    const QString& output = screens_.at(index).outputName;
    for (const char* prefix : {"eDP", "LVDS", "DSI"}) {
        if (output.startsWith(QLatin1String(prefix), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

QString DisplayLayout::name(qsizetype index) const
{
    if (isBuiltIn(index))
        return QStringLiteral("Built-in Display");
    const ScreenDescription& screen = screens_.at(index);
    if (!screen.model.isEmpty())
        return screen.model;
    return screen.outputName;
}

DesktopRect DisplayLayout::frame(qsizetype index) const
{
    return coordinates().fromQt(screens_.at(index).geometry);
}

DesktopRect DisplayLayout::visibleFrame(qsizetype index) const
{
    return coordinates().fromQt(screens_.at(index).availableGeometry);
}

NotchGeometry DisplayLayout::notchGeometry(qsizetype index) const
{
    return NotchGeometry::drawn(frame(index), visibleFrame(index));
}

std::optional<QString> DisplayLayout::mirrors(qsizetype index) const
{
    for (qsizetype i = 0; i < index; ++i) {
        // Looking only backwards makes the first screen of a mirrored group the original: it gets
        // nothing, and the later ones get its identifier.
        if (screens_.at(i).geometry == screens_.at(index).geometry)
            return identifier(i);
    }
    return std::nullopt;
}

bool DisplayLayout::hasMenuBar(qsizetype index) const
{
    const ScreenDescription& screen = screens_.at(index);
    // These are Qt geometries with y down, so a larger top means a strip is reserved above. A
    // panel at the bottom or side leaves the tops equal.
    return index == 0 || screen.availableGeometry.top() > screen.geometry.top();
}

DisplayStage DisplayLayout::stage(qsizetype index) const
{
    const NotchGeometry notch = notchGeometry(index);
    return {identifier(index), frame(index), visibleFrame(index), notch.rect, notch.isHardwareNotch};
}

QList<DisplayStage> DisplayLayout::stages() const
{
    QList<DisplayStage> result;
    for (qsizetype i = 0; i < screens_.size(); ++i)
        result.append(stage(i));
    return result;
}

std::optional<qsizetype> DisplayLayout::screenWithIdentifier(const QString& identifier) const
{
    for (qsizetype i = 0; i < screens_.size(); ++i) {
        // The parameter hides the method of the same name, hence the explicit this.
        if (this->identifier(i) == identifier)
            return i;
    }
    return std::nullopt;
}

std::optional<qsizetype> DisplayLayout::screenContaining(DesktopPoint point) const
{
    for (qsizetype i = 0; i < screens_.size(); ++i) {
        if (frame(i).containsPointer(point))
            return i;
    }
    return std::nullopt;
}

std::optional<qsizetype> DisplayLayout::preferredScreen(DisplayPreference preference, DesktopPoint pointer) const
{
    if (preference == DisplayPreference::notchedDisplay) {
        for (qsizetype i = 0; i < screens_.size(); ++i) {
            if (isBuiltIn(i))
                return i;
        }
    }
    // Also reached when no built-in screen was found. A pointer outside every frame gives nothing.
    return screenContaining(pointer);
}

QString displayIdentifier(const QScreen* screen)
{
    const auto index = indexOf(screen);
    // A screen that is no longer listed is still named by its output; a null one gives an empty
    // string.
    if (!index)
        return screen ? screen->name() : QString();
    return DisplayLayout::current().identifier(*index);
}

NotchGeometry notchGeometry(const QScreen* screen)
{
    const auto index = indexOf(screen);
    if (!index)
        return {};
    return DisplayLayout::current().notchGeometry(*index);
}

QScreen* screenWithIdentifier(const QString& identifier)
{
    return screenAt(DisplayLayout::current().screenWithIdentifier(identifier));
}

QScreen* screenContaining(DesktopPoint point)
{
    return screenAt(DisplayLayout::current().screenContaining(point));
}

QScreen* preferredScreen(DisplayPreference preference)
{
    return screenAt(DisplayLayout::current().preferredScreen(preference, pointerLocation()));
}

DesktopPoint pointerLocation()
{
    // QCursor reports Qt's global y-down position, converted here so that it can be compared with
    // frame().
    return DesktopCoordinates::current().fromQt(QPointF(QCursor::pos()));
}

} // namespace pindle

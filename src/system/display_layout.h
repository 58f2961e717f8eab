#pragma once

#include "platform/desktop_coordinates.h"
#include "settings/settings_enums.h"
#include "system/display_stage.h"

#include <QList>
#include <QRectF>
#include <QString>

#include <optional>

class QScreen;

namespace pindle {

// What the program reads of one screen. Geometries are Qt's (y down).
struct ScreenDescription
{
    QString outputName; // the output's name: "eDP-1", "HDMI-1", "DP-2"
    QString manufacturer; // from the monitor's EDID, empty when unknown
    QString model;
    QString serialNumber;
    QRectF geometry;
    QRectF availableGeometry; // less the panels
    double scale = 1;         // device pixels per point

    friend bool operator==(const ScreenDescription&, const ScreenDescription&) = default;
};

// The screens at one moment, the primary first, with the rules that turn them
// into identifiers, stages and look-ups. Nothing is kept: callers take a new
// layout whenever the screens change.
class DisplayLayout
{
public:
    DisplayLayout() = default;
    explicit DisplayLayout(QList<ScreenDescription> screens);

    // The running application's screens, in QGuiApplication::screens() order.
    static DisplayLayout current();
    static ScreenDescription describe(const QScreen* screen);

    const QList<ScreenDescription>& screens() const { return screens_; }
    DesktopCoordinates coordinates() const;

    // A string that stays the same for one monitor across launches and
    // reconnections: its EDID manufacturer, model and serial number when the
    // monitor reports a serial, else the name of the output it is plugged
    // into. A screen whose identifier an earlier screen already has gets its
    // output name added, so identifiers never repeat within one layout.
    QString identifier(qsizetype index) const;
    // Built-in panels are on eDP, LVDS or DSI outputs.
    bool isBuiltIn(qsizetype index) const;
    // "Built-in Display", else the monitor's model, else the output name.
    QString name(qsizetype index) const;
    DesktopRect frame(qsizetype index) const;
    DesktopRect visibleFrame(qsizetype index) const;
    NotchGeometry notchGeometry(qsizetype index) const;
    // The identifier of an earlier screen showing exactly the same area (a
    // mirrored output), or nothing.
    std::optional<QString> mirrors(qsizetype index) const;
    // The primary screen, and any screen whose top panel reserves a strip.
    bool hasMenuBar(qsizetype index) const;

    DisplayStage stage(qsizetype index) const;
    QList<DisplayStage> stages() const;

    std::optional<qsizetype> screenWithIdentifier(const QString& identifier) const;
    // The first screen whose frame holds the point (left and top edges in).
    std::optional<qsizetype> screenContaining(DesktopPoint point) const;
    // For `notchedDisplay`, the first built-in screen; for `pointerDisplay`,
    // or when no screen is built in, the screen under the pointer.
    std::optional<qsizetype> preferredScreen(DisplayPreference preference, DesktopPoint pointer) const;

private:
    QString baseIdentifier(qsizetype index) const;

    QList<ScreenDescription> screens_;
};

// Look-ups over the running application's screens. All give nothing (a null
// screen) when no screen matches.
QString displayIdentifier(const QScreen* screen);
NotchGeometry notchGeometry(const QScreen* screen);
QScreen* screenWithIdentifier(const QString& identifier);
QScreen* screenContaining(DesktopPoint point);
QScreen* preferredScreen(DisplayPreference preference);
// Where the pointer is now.
DesktopPoint pointerLocation();

} // namespace pindle

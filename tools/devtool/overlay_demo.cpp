/*
 * Shows the real overlay panel on the primary screen with a mascot in a chosen state, and prints
 * the presses, keys, drops and phases it receives. The options are checked first; then animator,
 * panel and scene are built, the handlers attached, and the panel brought to the front. The
 * handlers capture the function's locals by reference, which holds because the event loop runs
 * inside the same function. With --shot the program saves a picture and ends by itself.
 */
#include "devtool.h"

#include "character/character_animator.h"
#include "character/character_choreography.h"
#include "character/display_link_clock.h"
#include "companion/companion_layout.h"
#include "companion/companion_pointer.h"
#include "companion/companion_view.h"
#include "companion/notch_overlay_panel.h"
#include "paper/paper_colors.h"
#include "platform/scheduler.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QTextStream>
#include <QTimer>
#include <QWidget>

namespace devtool {

namespace {

using namespace pindle;
namespace CC = pindle::CharacterChoreography;

// A plain sheet where the command paper will be.
class DemoPaper : public QWidget
{
protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(PaperColors::ink(0.25), 1));
        p.setBrush(PaperColors::sheet());
        // The half-unit inset centres the one-wide outline inside the edge pixels, so its right
        // and bottom sides are not cut off by the widget.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
        p.setPen(PaperColors::ink());
        p.drawText(rect().adjusted(16, 16, -16, -16), Qt::AlignLeft | Qt::AlignTop, QStringLiteral("Paper"));
    }
};

QString describe(const OverlayKeyCommand& command)
{
    // Indexed by the integer value of the command's kind, so the names must stay in the enum's
    // order and a new kind needs a name here.
    static const char* names[] = {"selectFilter", "escape",  "moveUp",         "moveDown",       "moveLeft", "moveRight",
                                  "confirm",      "confirmKeepingOpen", "copy", "togglePin", "toggleFavorite",
                                  "delete",       "save",    "edit",           "previousTab",    "nextTab"};
    return QString::fromLatin1(names[int(command.kind)]);
}

} // namespace

// Returns 2 for bad options; with --shot, 0 or 1 for a saved or failed picture; otherwise whatever
// ends the event loop.
int overlayDemo(int argc, char** argv, const QStringList& arguments)
{
    const QString command = QStringLiteral("overlay-demo");
    QString state = QStringLiteral("idle");
    QString glow;
    QString shot;
    int shotAfter = 1500;
    bool paper = false;
    bool play = false;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& option = arguments[i];
        // Takes the argument after the option and moves the loop's index past it. At the end of
        // the list it gives an empty string, which for --state is turned down by the check below.
        auto value = [&]() -> QString { return i + 1 < arguments.size() ? arguments[++i] : QString(); };
        if (option == QLatin1String("--state"))
            state = value();
        else if (option == QLatin1String("--glow"))
            glow = value();
        else if (option == QLatin1String("--paper"))
            paper = true;
        else if (option == QLatin1String("--wake"))
            play = true;
        else if (option == QLatin1String("--shot"))
            shot = value();
        else if (option == QLatin1String("--after"))
            shotAfter = value().toInt();
        else
            return usage(command, QStringLiteral("unknown option \"%1\"").arg(option));
    }
    static const QStringList states = {"sleeping", "waking", "idle", "notepad"};
    if (!states.contains(state))
        return usage(command, QStringLiteral("unknown state \"%1\"").arg(state));
    if (!glow.isEmpty() && glow != QLatin1String("character") && glow != QLatin1String("shelf"))
        return usage(command, QStringLiteral("unknown glow \"%1\"").arg(glow));

    // Built in order of dependence: the application before anything that asks for a screen, the
    // clock and scheduler before the animator, the animator before the panel. They are destroyed
    // in reverse.
    QApplication app(argc, argv);
    QTextStream out(stdout);
    DisplayLinkClock clock;
    SystemScheduler scheduler;
    CharacterAnimator animator(CharacterPose{}, clock, scheduler);
    const DisplayStage stage = DisplayStage::forScreen(QGuiApplication::primaryScreen());
    clock.setScreen(QGuiApplication::primaryScreen());

    NotchOverlayPanel panel(animator);
    CompanionScene scene;
    scene.stage = stage;
    scene.characterCenter = CompanionLayout::homePoint(stage);
    // The name has already been checked against the list, so the last arm is reached only for
    // "idle".
    scene.state = state == QLatin1String("sleeping") ? CompanionState::sleeping
                  : state == QLatin1String("waking") ? CompanionState::waking
                  : state == QLatin1String("notepad") ? CompanionState::notepad
                                                      : CompanionState::idle;
    DemoPaper sheet;
    // The sheet shows for --paper and for the notepad state alike. The same test decides below
    // whether the paper belongs to the mouse shape and to the screenshot, so the three must change
    // together.
    if (paper || scene.state == CompanionState::notepad) {
        panel.setPaperView(&sheet);
        animator.snapToPose(CharacterPose::presenting(), CharacterPhase::presenting, PaperStage::open);
    }
    if (glow == QLatin1String("character"))
        scene.fileDropTarget = CompanionPointer::FileDropTarget::character;
    else if (glow == QLatin1String("shelf"))
        scene.fileDropTarget = CompanionPointer::FileDropTarget::shelfPaper;

    // The area that takes the mouse: a capsule 56 by 108 around the mascot's displayed centre,
    // plus the paper's frame when there is one. The radius of 28 is half the width, which makes
    // the ends round. For a centre at (400, 60) it runs from (372, 6) to (428, 114).
    auto shape = [&] {
        QPainterPath path;
        const QPointF centre = panel.view().displayedCharacterCenter();
        path.addRoundedRect(QRectF(centre.x() - 28, centre.y() - 54, 56, 108), 28, 28);
        if (paper || scene.state == CompanionState::notepad)
            path.addRect(CompanionView::placementInUse(scene, animator.paperStage()).frame);
        return path;
    };
    CompanionPanelEvents events;
    // The press arrives in desktop coordinates and is changed to the stage's before it is compared
    // with the mascot's centre. The result tells the panel whether the press hit him; the mouse
    // shape and this hit test are separate, so "beside" can be printed.
    events.onCharacterMouseDown = [&](DesktopPoint p) {
        const QPointF point = CompanionPointer::toStage(stage, p);
        const bool on = CompanionLayout::hitTest(point, panel.view().displayedCharacterCenter());
        out << "press " << (on ? "on" : "beside") << " the mascot at " << point.x() << "," << point.y() << Qt::endl;
        return on;
    };
    events.onCharacterMouseUp = [&](DesktopPoint) { out << "release" << Qt::endl; };
    events.onKeyCommand = [&](const OverlayKeyCommand& c) {
        out << "key " << describe(c) << Qt::endl;
        return true;
    };
    events.onFileDragUpdated = [&](Qt::DropActions allowed, DesktopPoint) { return CompanionPointer::dropAction(allowed); };
    // Only the URLs that localFiles() lets through are printed, but the drop is accepted in each
    // case.
    events.onFileDrop = [&](const QList<QUrl>& urls, DesktopPoint) {
        for (const QUrl& url : CompanionPointer::localFiles(urls))
            out << "dropped " << url.toLocalFile() << Qt::endl;
        return true;
    };
    events.onResignKey = [&] { out << "resigned key" << Qt::endl; };
    events.onAccessibilityPress = [&] { out << "accessibility press" << Qt::endl; };
    // Handlers, frame, scene and mouse shape are all in place before orderFront(). The shape
    // follows the scene because it reads the centre the view displays.
    panel.setEvents(events);
    panel.setDisplayFrame(stage.frame, false);
    panel.setScene(scene);
    panel.setMouseShape(shape());
    panel.setIgnoresMouse(false);
    // The mascot moves inside a panel that stays put, so the shape is worked out again at each
    // change of pose; otherwise clicks would go to where he was.
    QObject::connect(&animator, &CharacterAnimator::poseChanged, &panel, [&] { panel.setMouseShape(shape()); });

    if (play) {
        const ChoreographyContext context = ChoreographyContext::current({});
        // The context lives only in this block while the animation outlasts it, so the callback
        // may use scene, panel and animator but not the context.
        animator.play(CC::wake(context.geometry, context.timing, context.reduceMotion), AnimationPriority::lifecycle,
                      CC::sleepingPose(context.geometry), [&](bool finished) {
                          if (!finished)
                              return;
                          // Reached only when the wake ran to its end. The changed scene has to be
                          // handed to the panel again, and blinking starts only now so that it
                          // does not mix with the wake.
                          scene.state = CompanionState::idle;
                          panel.setScene(scene);
                          animator.setBlinksWhenIdle(true);
                      });
    }
    panel.orderFront();
    // The panel asks for the keyboard at the start only in the notepad state, and only after it
    // has been brought to the front.
    if (scene.state == CompanionState::notepad)
        panel.makeKey();
    out << (panel.isComposited() ? "composited" : "shaped") << Qt::endl;
    QObject::connect(&animator, &CharacterAnimator::phaseChanged, &panel, [&] {
        out << "phase " << caseName(animator.phase()) << Qt::endl;
    });
    if (!shot.isEmpty()) {
        // Everything is measured when the timer fires, not when it is set, so the crop fits the
        // pose and paper stage of that moment.
        QTimer::singleShot(shotAfter, &app, [&] {
            // The screen around the mascot and its paper.
            QRectF area = CompanionView::mascotBounds(animator.pose(), scene.characterCenter);
            if (paper || scene.state == CompanionState::notepad)
                area |= CompanionView::placementInUse(scene, animator.paperStage()).frame;
            // Leaves 60 units on each side and rounds outward, so no partly covered pixel is lost.
            const QRect crop = area.adjusted(-60, -60, 60, 60).toAlignedRect();
            // Near the top of the screen the margin can make the top negative, so it is held at 0.
            // The height is not reduced: a top of -40 and a height of 300 saves the rows 0 to 299.
            // Window id 0 means the whole screen, so whatever else lies there is in the picture.
            const QPixmap grab = QGuiApplication::primaryScreen()->grabWindow(0, crop.x(), std::max(0, crop.y()),
                                                                             crop.width(), crop.height());
            const bool saved = grab.save(shot, "PNG");
            out << (saved ? "saved " : "could not save ") << shot << Qt::endl;
            // This status is what exec() returns below, so a script can tell a failed save from a
            // good one.
            app.exit(saved ? 0 : 1);
        });
    }
    return app.exec();
}

} // namespace devtool

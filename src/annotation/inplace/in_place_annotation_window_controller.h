#pragma once

#include "annotation/inplace/in_place_annotation_presenting.h"
#include "annotation/model/annotation_command.h"

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QRect>

#include <functional>
#include <memory>

class QWidget;

namespace pindle {

class InPlaceAnnotationPanel;
class InPlaceAnnotationSession;
class X11UserTime;
struct CaptureDisplay;

// Builds, shows and closes the quick-annotate panel over the session's
// display. Ctrl chords pressed anywhere in the panel come to the content's
// command handler through one filter before any widget sees them (Alt and
// Super chords give no command and pass on); every other key is the
// content's. The key rules are the content's alone: the panel only makes
// sure that Esc always gets out. Screen changes while a panel is up are
// reported through `onDisplaysChanged`. Main thread only.
class InPlaceAnnotationWindowController final : public QObject, public InPlaceAnnotationPresenting
{
    Q_OBJECT
public:
    // The panel's content for a session (the in-place view) and what it
    // answers to a key command: true when it handled it, false to let the
    // key go on to the focused widget.
    struct Content
    {
        QWidget* widget = nullptr;
        std::function<bool(const AnnotationCommand&)> handleCommand;
    };
    using ContentFactory =
        std::function<Content(InPlaceAnnotationSession&, const InPlaceAnnotationActions&, QWidget* parent)>;

    explicit InPlaceAnnotationWindowController(ContentFactory content, QObject* parent = nullptr);
    ~InPlaceAnnotationWindowController() override;

    void present(InPlaceAnnotationSession& session, const InPlaceAnnotationActions& actions) override;
    // Hides the panel now and closes it one turn of the event loop later,
    // when no key handler or view of it is running any more.
    void dismiss() override;
    bool hasPanel() const override;
    void bringToFront() override;
    void orderOut() override;
    QWidget* dialogParent() const override;

    InPlaceAnnotationPanel* panel() const;

    // A key command for the shown session, as the content rules it: true
    // when handled. A content without a handler still closes on Esc (with
    // the session's warning about marks not yet copied or saved).
    bool handleCommand(const AnnotationCommand& command);

    // Where the panel goes for a display: the screen with its id, else the
    // display's own frame.
    static QRect coverFor(const CaptureDisplay& display);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watchScreens();
    void unwatchScreens();
    void screensChanged();

    ContentFactory content_;
    std::unique_ptr<X11UserTime> userTime_;
    QPointer<InPlaceAnnotationPanel> panel_;
    QPointer<InPlaceAnnotationSession> session_;
    InPlaceAnnotationActions actions_;
    std::function<bool(const AnnotationCommand&)> contentCommands_;
    QList<QMetaObject::Connection> screenConnections_;
    bool filtering_ = false;
};

} // namespace pindle

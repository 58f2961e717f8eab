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
// display. Ctrl chords pressed anywhere in the panel come to `handleCommand`
// through one filter before any widget sees them (Alt and Super chords give
// no command and pass on); every other key is the content's. Screen changes
// while a panel is up are reported through `onDisplaysChanged`. Main thread
// only.
class InPlaceAnnotationWindowController final : public QObject, public InPlaceAnnotationPresenting
{
    Q_OBJECT
public:
    // Makes the panel's content for a session: the in-place view.
    using ContentFactory =
        std::function<QWidget*(InPlaceAnnotationSession&, const InPlaceAnnotationActions&, QWidget* parent)>;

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

    // A Ctrl chord for the shown session: true when handled. While text is
    // typed the text field keeps its own keys (Ctrl+C copies the text;
    // Ctrl+S and Ctrl+Enter first finish the text); while an input method
    // composes, every key is its own.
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
    bool isComposing() const;
    void closeRule();

    ContentFactory content_;
    std::unique_ptr<X11UserTime> userTime_;
    QPointer<InPlaceAnnotationPanel> panel_;
    QPointer<InPlaceAnnotationSession> session_;
    InPlaceAnnotationActions actions_;
    QList<QMetaObject::Connection> screenConnections_;
    bool filtering_ = false;
};

} // namespace pindle

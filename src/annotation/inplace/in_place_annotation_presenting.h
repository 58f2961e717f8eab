#pragma once

#include <functional>

class QWidget;

namespace pindle {

class InPlaceAnnotationSession;

// What the toolbar and the panel's keys can ask of a quick annotation. Each
// returns at once; the work runs on the main thread afterwards.
struct InPlaceAnnotationActions
{
    std::function<void()> copy;
    std::function<void()> copyAndClose;
    std::function<void()> save;
    std::function<void()> copyText;
    std::function<void()> openFullEditor;
};

// The owner of the full-screen quick-annotate panel, as the coordinator
// uses it.
class InPlaceAnnotationPresenting
{
public:
    virtual ~InPlaceAnnotationPresenting() = default;

    // Shows the session over its display and gives it the keyboard.
    virtual void present(InPlaceAnnotationSession& session, const InPlaceAnnotationActions& actions) = 0;
    // Closes the panel (on the next turn of the event loop).
    virtual void dismiss() = 0;
    // Whether a panel is up with a session in it.
    virtual bool hasPanel() const = 0;
    // Raises the panel and gives it the keyboard again.
    virtual void bringToFront() = 0;
    // Hides the panel while another window asks the user something.
    virtual void orderOut() = 0;
    // The window that dialogs asked from the panel (save, colour) belong
    // to, so that they stack above it; none without a panel.
    virtual QWidget* dialogParent() const { return nullptr; }

    // Set by the coordinator: the screens changed while a panel was up.
    std::function<void()> onDisplaysChanged;
};

} // namespace pindle

#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>

namespace pindle {

// Our own windows that must not appear in a screenshot (the paper host now;
// the mascot and the notch later). They are hidden for the moment of a grab
// and shown again afterwards.
class OwnWindows
{
public:
    // `showsSomething`, when given, tells whether a window that is on
    // screen shows anything at all (one kept mapped while it draws nothing
    // is left alone).
    void add(QWidget* window, std::function<bool()> showsSomething = {});
    // One of them was just put away by its owner: the screen under it may
    // not be redrawn yet.
    void noteHidden();
    // The X windows hide() would take off the screen now.
    QList<uint32_t> shownWindows() const;
    // Hides every registered window that is on screen; true when any was,
    // or one was put away a moment ago (the caller then gives the screen
    // time to redraw).
    bool hide();
    // Shows again what hide() hid.
    void restore();
    // The X windows the last hide() took off the screen.
    QList<uint32_t> hiddenWindows() const;
    // Whether, at the last hide(), one of ours had been put away by its
    // owner a moment before (where it was is not known here).
    bool putAwayLately() const { return putAwayLately_; }

private:
    struct Own
    {
        QPointer<QWidget> window;
        std::function<bool()> showsSomething;
    };
    static bool shown(const Own& own);
    QList<Own> windows_;
    QList<QPointer<QWidget>> hidden_;
    QElapsedTimer lastHidden_;
    bool putAwayLately_ = false;
};

} // namespace pindle

#pragma once

#include "platform/x11_connection.h"

#include <QList>
#include <QObject>
#include <QPoint>
#include <QRect>

#include <cstdint>
#include <memory>

class QSocketNotifier;

namespace pindle {

// An invisible window (InputOnly) kept just above one of ours, taking the
// mouse inside a region of its own. A window cut to the shape of what it
// draws (no compositing manager) takes the mouse only on its drawn pixels:
// the gaps of a wire drawing would let clicks through. This window catches
// them there. It takes no file drags: drag sources see our window only
// where it draws. On a private connection; positions are in root pixels.
class X11InputCatcher : public QObject
{
    Q_OBJECT
public:
    explicit X11InputCatcher(QObject* parent = nullptr);
    ~X11InputCatcher() override;

    bool isConnected() const { return window_ != 0; }
    uint32_t window() const { return window_; }

    // Covers `geometry` (root pixels), taking the mouse only inside
    // `region` (pixels of that geometry), just above `sibling`; nothing to
    // take hides it.
    void show(uint32_t sibling, const QRect& geometry, const QList<QRect>& region);
    void hide();
    bool isShown() const { return shown_; }

Q_SIGNALS:
    void pressed(QPoint root, int button);
    void moved(QPoint root);
    void released(QPoint root, int button);

private:
    void readEvents();

    x11::Connection connection_;
    std::unique_ptr<QSocketNotifier> notifier_;
    uint32_t window_ = 0;
    bool shown_ = false;
    QRect geometry_;
};

} // namespace pindle

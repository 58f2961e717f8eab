#pragma once

#include "platform/x11_connection.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QTimer>
#include <QUrl>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QSocketNotifier;

namespace pindle {

// An invisible window (InputOnly) kept just above one of ours, taking the
// mouse inside a region of its own. A window cut to the shape of what it
// draws (no compositing manager) takes the mouse only on its drawn pixels:
// the gaps of a wire drawing would let clicks through. This window catches
// them there. Drag sources, too, see our window only where it draws, so it
// takes file drags (text/uri-list over XDND) in its region as well and hands
// them on. On a private connection; positions are in root pixels.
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

    // Files dragged over the region: what the source allows, the answer
    // (none refuses). Each may be empty.
    std::function<std::optional<Qt::DropAction>(QPoint root, Qt::DropActions allowed)> onDragMoved;
    std::function<void()> onDragLeft;
    // Files dropped; true when they were taken.
    std::function<bool(const QList<QUrl>& urls, QPoint root)> onDrop;

    // How long a dropped list may take to arrive before the drop is given up.
    static constexpr int dropTimeoutMs = 5000;

Q_SIGNALS:
    void pressed(QPoint root, int button);
    void moved(QPoint root);
    void released(QPoint root, int button);

private:
    struct Drag
    {
        uint32_t source = 0;
        bool files = false;
        Qt::DropActions listed;
        QPoint root;
        std::optional<Qt::DropAction> answer;
        bool dropping = false;
        bool incremental = false;
        QByteArray data;
    };

    void readEvents();
    void handleClientMessage(const void* event);
    void handleSelectionNotify(uint32_t property);
    void readIncrement();
    void sendStatus();
    void finishDrop(bool taken);
    void endDrag();
    uint32_t atom(const char* name);
    uint32_t actionAtom(Qt::DropAction action);
    Qt::DropAction actionOf(uint32_t atom);

    x11::Connection connection_;
    std::unique_ptr<QSocketNotifier> notifier_;
    uint32_t window_ = 0;
    bool shown_ = false;
    QRect geometry_;
    std::optional<Drag> drag_;
    QTimer dropTimeout_;
    QHash<QByteArray, uint32_t> atoms_;
};

} // namespace pindle

#pragma once

#include "clipboard/clipboard_store.h"
#include "clipboard/pasteboard_access.h"

#include <QObject>

#include <chrono>
#include <memory>

namespace pindle {

class SerialExecutor;

// The X11 CLIPBOARD selection (never PRIMARY, the mouse selection).
//
// X11 keeps no change count, so one is kept here: it rises each time Qt
// reports a new owner or new contents of the clipboard. Qt hears of a new
// owner from the server (XFixes selection notices), so nothing is polled. Writing goes through
// Qt's clipboard, which then serves our contents to other apps.
//
// Reading is a conversation with the app that owns the clipboard, and Qt's
// own reading would wait for that app on the main thread for up to five
// seconds. So reading runs on a worker thread, over a connection of its own
// with a short time limit per request and the clip store's size limits as
// caps, and the result comes back to the main thread.
class SystemPasteboard final : public QObject, public PasteboardAccess
{
    Q_OBJECT
public:
    // How long the owner may take to answer: for its list of types and
    // texts, and for a picture (which may arrive in many pieces).
    static constexpr std::chrono::milliseconds requestTimeLimit{1000};
    static constexpr std::chrono::milliseconds imageTimeLimit{3000};

    // Needs a QGuiApplication.
    explicit SystemPasteboard(ClipboardLimits limits = {}, QObject* parent = nullptr);
    ~SystemPasteboard() override;

    qint64 changeCount() const override { return changeCount_; }
    std::optional<qint64> write(const QList<PasteboardItem>& items) override;
    void read(QObject* context, ReadCompletion done) override;

private:
    struct Reader;

    ClipboardLimits limits_;
    qint64 changeCount_ = 0;
    std::shared_ptr<Reader> reader_;           // used only on the worker
    std::unique_ptr<SerialExecutor> executor_; // last: stops before the reader goes
};

} // namespace pindle

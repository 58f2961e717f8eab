#pragma once

#include "clipboard/pasteboard_contents.h"

#include <QObject>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

namespace pindle {

class ClipboardService;
class PasteEnvironment;
class SerialExecutor;

// Copies a history entry back to the clipboard: loads its payload, writes it
// with our marker, tells the monitor that this change is our own and marks
// the entry as just used. Pasting it into the app that was in front is the
// paste environment's part. Main thread only.
class ClipboardActionService : public QObject
{
    Q_OBJECT
public:
    // Why a copy back did not happen. The values are fixed: other parts of
    // the program keep them.
    enum class CopyFailure {
        missingPayload = 0, // its text or picture is gone; the entry was removed from the history
        writeFailed = 1,    // the clipboard did not take it
        unreadable = 2,     // it could not be read now (or no longer exists); nothing changed
    };
    using CopyCompletion = std::function<void(std::optional<CopyFailure>)>;

    ClipboardActionService(ClipboardService& service, std::unique_ptr<PasteEnvironment> environment,
                           QObject* parent = nullptr);
    ~ClipboardActionService() override;

    // With the system's paste environment over the service's app tracker.
    static std::unique_ptr<ClipboardActionService> makeForSystem(ClipboardService& service);

    ClipboardService& service() const { return service_; }
    PasteEnvironment& environment() const { return *environment_; }

    // Copies the entry back; nothing on success. A picture of another type
    // than PNG or TIFF is offered as PNG as well, converted off the main
    // thread; when it cannot be converted it is offered as it is. The
    // completion is dropped when the context object is gone.
    void copy(QUuid id, QObject* context, CopyCompletion done);

    // The image bytes re-encoded as PNG; nothing when they are no image Qt
    // can read (within its allocation limit).
    static std::optional<QByteArray> pngData(const QByteArray& bytes);

private:
    void write(const QList<PasteboardItem>& items, QUuid id, const CopyCompletion& finish);

    ClipboardService& service_;
    std::unique_ptr<PasteEnvironment> environment_;
    std::unique_ptr<SerialExecutor> converter_;
};

} // namespace pindle

#include "clipboard/clipboard_action_service.h"

#include "clipboard/clipboard_capture.h"
#include "clipboard/clipboard_monitor.h"
#include "clipboard/clipboard_service.h"
#include "clipboard/pasteboard_access.h"
#include "clipboard/system_paste_environment.h"
#include "platform/guarded_completion.h"
#include "platform/serial_executor.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>

namespace pindle {

ClipboardActionService::ClipboardActionService(ClipboardService& service,
                                               std::unique_ptr<PasteEnvironment> environment, QObject* parent)
    : QObject(parent),
      service_(service),
      environment_(std::move(environment)),
      converter_(std::make_unique<SerialExecutor>("pindle-png", SerialExecutor::Queued::drop))
{
}

ClipboardActionService::~ClipboardActionService() = default;

std::unique_ptr<ClipboardActionService> ClipboardActionService::makeForSystem(ClipboardService& service)
{
    return std::make_unique<ClipboardActionService>(service, SystemPasteEnvironment::makeForSystem(service.apps()));
}

void ClipboardActionService::copy(QUuid id, QObject* context, CopyCompletion done)
{
    CopyCompletion finish = guardedCompletion(context, std::move(done));

    service_.store().loadPayload(id, this, [this, id, finish](ClipboardStore::Result<ClipPayload> loaded) {
        if (!loaded) {
            if (loaded.error().code == ClipboardStoreError::Code::missingPayload) {
                // Its content is gone for good: the entry leaves the history.
                service_.deleteEntry(id, this, [finish](ClipboardStore::Result<void>) {
                    finish(CopyFailure::missingPayload);
                });
                return;
            }
            finish(CopyFailure::unreadable);
            return;
        }

        QList<PasteboardItem> items = ClipboardCapture::pasteboardItems(*loaded);
        const ClipPayload& payload = *loaded;
        const bool offerPNG = payload.kind() == ClipKind::image && payload.imageType() != ClipboardCapture::pngType
                              && payload.imageType() != ClipboardCapture::tiffType;
        if (!offerPNG) {
            write(items, id, finish);
            return;
        }
        converter_->submit<std::optional<QByteArray>>(
            this, [bytes = payload.imageData()] { return pngData(bytes); },
            [this, items, id, finish](std::optional<QByteArray> png) mutable {
                if (png)
                    items.insert(1, PasteboardItem{ClipboardCapture::pngType, *png});
                write(items, id, finish);
            });
    });
}

void ClipboardActionService::write(const QList<PasteboardItem>& items, QUuid id, const CopyCompletion& finish)
{
    const std::optional<qint64> count = service_.pasteboard().write(items);
    if (!count) {
        finish(CopyFailure::writeFailed);
        return;
    }
    service_.monitor().markSelfWrite(*count);
    service_.touch(id, this, [finish] { finish(std::nullopt); });
}

std::optional<QByteArray> ClipboardActionService::pngData(const QByteArray& bytes)
{
    QBuffer input;
    input.setData(bytes);
    QImageReader reader(&input);
    const QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    QByteArray png;
    QBuffer output(&png);
    output.open(QIODevice::WriteOnly);
    QImageWriter writer(&output, "png");
    if (!writer.write(image))
        return std::nullopt;
    return png;
}

} // namespace pindle

#include "clipboard/system_pasteboard.h"

#include "platform/serial_executor.h"
#include "platform/x11_selection_reader.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace pindle {

namespace {

// The clipboard's contents as the owner offers them, asked over the reader's
// own connection. The list of types is asked once.
class X11SelectionContents final : public PasteboardContents
{
public:
    X11SelectionContents(X11SelectionReader& reader, const ClipboardLimits& limits) : reader_(reader), limits_(limits)
    {
    }

    QStringList types() override
    {
        if (!types_)
            types_ = reader_.targets(SystemPasteboard::requestTimeLimit).value_or(QStringList());
        return *types_;
    }

    std::optional<QByteArray> data(const QString& type) override
    {
        if (ClipboardCapture::imageTypes().contains(type))
            return reader_.data(type, SystemPasteboard::imageTimeLimit, limits_.maxImageBytes, &tooLarge_);
        return reader_.data(type, SystemPasteboard::requestTimeLimit, limits_.maxTextBytes, &tooLarge_);
    }

    bool lastReadTooLarge() const override { return tooLarge_; }

private:
    X11SelectionReader& reader_;
    const ClipboardLimits& limits_;
    std::optional<QStringList> types_;
    bool tooLarge_ = false;
};

} // namespace

struct SystemPasteboard::Reader
{
    // Made on the worker at the first read; made afresh after a read that
    // got no answer at all, in case the connection broke.
    std::unique_ptr<X11SelectionReader> selection;
};

SystemPasteboard::SystemPasteboard(ClipboardLimits limits, QObject* parent)
    : QObject(parent),
      limits_(limits),
      reader_(std::make_shared<Reader>()),
      executor_(std::make_unique<SerialExecutor>("pindle-clipboard", SerialExecutor::Queued::drop))
{
    connect(QGuiApplication::clipboard(), &QClipboard::changed, this, [this](QClipboard::Mode mode) {
        if (mode == QClipboard::Clipboard) {
            ++changeCount_;
            reportChange();
        }
    });
}

SystemPasteboard::~SystemPasteboard() = default;

std::optional<qint64> SystemPasteboard::write(const QList<PasteboardItem>& items)
{
    auto* mime = new QMimeData;
    for (const PasteboardItem& item : items) {
        mime->setData(item.type, item.data);
        // Qt serves the usual X11 text targets (UTF8_STRING, STRING, TEXT)
        // only from its plain-text format.
        if (item.type == ClipboardCapture::writtenTextType && !mime->hasFormat(QStringLiteral("text/plain")))
            mime->setData(QStringLiteral("text/plain"), item.data);
    }
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setMimeData(mime, QClipboard::Clipboard); // reports the change at once: the count has risen
    // On X11, asking who owns the clipboard is a question for the X server,
    // never for another app. Elsewhere the clipboard lives in this process.
    const bool written = QGuiApplication::platformName() == QLatin1String("xcb")
                             ? clipboard->ownsClipboard()
                             : clipboard->mimeData(QClipboard::Clipboard) == mime;
    if (!written)
        return std::nullopt;
    return changeCount_;
}

void SystemPasteboard::read(QObject* context, ReadCompletion done)
{
    executor_->submit<ReadResult>(
        context,
        [reader = reader_, limits = limits_]() -> ReadResult {
            if (!reader->selection)
                reader->selection = std::make_unique<X11SelectionReader>();
            X11SelectionContents contents(*reader->selection, limits);
            ReadResult result = ClipboardCapture::read(contents);
            if (contents.types().isEmpty())
                reader->selection.reset();
            return result;
        },
        std::move(done));
}

} // namespace pindle

/*
 * Holds the clipboard as a list of typed offers, replaced by a test's copies and by write() alike.
 * The change count rises before each report, so a listener sees the new number. Reads pass this
 * object to ClipboardCapture, at once or from finishReads().
 */
#include "support/fake_pasteboard.h"

#include "clipboard/clipboard_capture.h"

namespace pindle::testing {

void FakePasteboard::copy(const QList<Offer>& offers)
{
    offers_ = offers;
    ++changeCount_;
    reportChange();
}

void FakePasteboard::copyText(const QString& text)
{
    copy({{QStringLiteral("UTF8_STRING"), text.toUtf8()}});
}

std::optional<qint64> FakePasteboard::write(const QList<PasteboardItem>& items)
{
    ++writes;
    lastWrite = items;
    ++changeCount_;
    // Even a failed write clears the offers, counts as a change and reports it.
    offers_.clear();
    if (!failWrites) {
        for (const PasteboardItem& item : items)
            offers_.append({item.type, item.data});
    }
    reportChange();
    if (failWrites)
        return std::nullopt;
    return changeCount_;
}

void FakePasteboard::read(QObject* context, ReadCompletion done)
{
    if (deferReads) {
        waiting_.append({context, std::move(done)});
        return;
    }
    done(ClipboardCapture::read(*this));
}

void FakePasteboard::finishReads()
{
    // Taking the list first leaves reads queued by a callback for the next call.
    const QList<Waiting> waiting = std::exchange(waiting_, {});
    for (const Waiting& read : waiting) {
        // A read whose context is gone is dropped; the others see the contents as they are now.
        if (read.context)
            read.done(ClipboardCapture::read(*this));
    }
}

QStringList FakePasteboard::types()
{
    ++typeReads;
    QStringList types;
    for (const Offer& offer : offers_)
        types.append(offer.first);
    return types;
}

std::optional<QByteArray> FakePasteboard::data(const QString& type)
{
    dataReads.append(type);
    // Set on every call, so the flag describes the latest type asked for.
    lastReadTooLarge_ = tooLarge.contains(type);
    if (lastReadTooLarge_)
        return std::nullopt;
    for (const Offer& offer : offers_) {
        if (offer.first == type)
            return offer.second;
    }
    return std::nullopt;
}

} // namespace pindle::testing

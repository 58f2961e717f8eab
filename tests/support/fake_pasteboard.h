#pragma once

#include "clipboard/pasteboard_access.h"
#include "clipboard/pasteboard_contents.h"

#include <QList>
#include <QPair>
#include <QPointer>

namespace pindle::testing {

// A clipboard in memory. Other apps' copies are put on it with copy(); our
// own writes land on it as well, so reading after a write sees them.
// Reads classify at once, or, with deferReads, wait until the test calls
// finishReads() (as the X11 clipboard does while the owner answers).
class FakePasteboard final : public PasteboardAccess, public PasteboardContents
{
public:
    // A type listed with no bytes is on offer but cannot be read.
    using Offer = QPair<QString, std::optional<QByteArray>>;

    // Another app copies: the offers replace the contents and the count rises.
    void copy(const QList<Offer>& offers);
    void copyText(const QString& text);

    qint64 changeCount() const override { return changeCount_; }
    std::optional<qint64> write(const QList<PasteboardItem>& items) override;
    void read(QObject* context, ReadCompletion done) override;
    bool isAccessDenied() const override { return accessDenied; }

    QStringList types() override;
    std::optional<QByteArray> data(const QString& type) override;
    bool lastReadTooLarge() const override { return lastReadTooLarge_; }

    // Finishes the reads that wait, in order.
    void finishReads();
    int waitingReads() const { return int(waiting_.size()); }

    bool accessDenied = false;
    bool failWrites = false; // a failed write leaves the clipboard empty
    bool deferReads = false;
    QList<PasteboardItem> lastWrite;
    int writes = 0;
    int typeReads = 0;         // how often the types were asked for
    QStringList dataReads;     // every type whose bytes were asked for, in order
    QStringList tooLarge;      // types offered with more than the size limit

private:
    bool lastReadTooLarge_ = false;
    struct Waiting
    {
        QPointer<QObject> context;
        ReadCompletion done;
    };

    qint64 changeCount_ = 100;
    QList<Offer> offers_;
    QList<Waiting> waiting_;
};

} // namespace pindle::testing

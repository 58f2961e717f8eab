#pragma once

#include "clipboard/clipboard_capture.h"

#include <functional>
#include <optional>

class QObject;

namespace pindle {

// The clipboard (the CLIPBOARD selection, never PRIMARY) as the clipboard
// history uses it: a change counter, writing, and reading what another app
// copied. Main thread only.
class PasteboardAccess
{
public:
    using ReadResult = ClipboardCapture::ReadResult;
    using ReadCompletion = std::function<void(ReadResult)>;

    virtual ~PasteboardAccess() = default;

    // Rises whenever anyone (this program too) puts something new on the
    // clipboard. Reading it costs nothing: it asks nobody.
    virtual qint64 changeCount() const = 0;

    // Replaces the clipboard's contents with these representations, in this
    // order; answers the new change count, or nothing when the write failed
    // (the clipboard is then left empty).
    virtual std::optional<qint64> write(const QList<PasteboardItem>& items) = 0;

    // Classifies the current contents (ClipboardCapture::read) and hands the
    // result to `done` on the main thread, unless the context object is gone
    // by then. An implementation that can read without blocking calls `done`
    // before it returns; one that must ask another app does so elsewhere and
    // calls `done` later, so a stuck app cannot freeze the interface.
    virtual void read(QObject* context, ReadCompletion done) = 0;

    // Whether the user has refused the program access to the clipboard.
    // Desktops that ask for such consent would say so here; X11 never does.
    virtual bool isAccessDenied() const { return false; }

    // Called on the main thread each time the change count has risen, so
    // that nobody has to look at the count on a timer. It may be called
    // from inside write(), before the caller knows the new count.
    void setChangeHandler(std::function<void()> changed) { changed_ = std::move(changed); }

protected:
    void reportChange() const
    {
        if (changed_)
            changed_();
    }

private:
    std::function<void()> changed_;
};

} // namespace pindle

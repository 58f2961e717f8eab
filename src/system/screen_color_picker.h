#pragma once

#include "platform/clock.h"

#include <QColor>
#include <QDateTime>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>

namespace pindle {

// Lets the user click any pixel on any screen and puts that colour's code,
// such as "#1E90FF", on the clipboard, where it also becomes an entry of the
// clipboard history. Main thread only.
class ScreenColorPicker : public QObject
{
    Q_OBJECT
public:
    using SampleDone = std::function<void(std::optional<QColor>)>;
    // Lets the user pick a colour; gives nothing when the user cancels.
    using Sample = std::function<void(SampleDone)>;

    // The history's source name for picked colours.
    static QString sourceName();

    // Puts a text on the clipboard (and so into the history, under
    // sourceName()) and answers whether the clipboard took it.
    using CopyText = std::function<void(const QString& text, const QDateTime& at, std::function<void(bool)> done)>;

    ScreenColorPicker(CopyText copy, Sample sample, Clock now = systemClock(), QObject* parent = nullptr);
    ~ScreenColorPicker() override;

    // The system's picker: the desktop portal's when one answers, else our
    // own loupe over every screen.
    static Sample systemSampler();

    bool isPicking() const { return picking_; }

    // Lets the user pick, copies the code and answers it; answers nothing
    // when the user cancelled, the clipboard did not take it, or a pick is
    // already under way (then at once, showing nothing).
    void pick(std::function<void(std::optional<QString>)> done);

private:
    CopyText copy_;
    Sample sample_;
    Clock now_;
    bool picking_ = false;
};

} // namespace pindle

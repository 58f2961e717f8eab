/*
 * Runs one colour pick at a time: the sampler supplies a colour, it becomes hex text, and the copy
 * function writes it. The picking_ flag spans all of this, and the caller's done gets the text
 * only after the copy reports success.
 */
#include "system/screen_color_picker.h"

#include "platform/portal_color_picker.h"
#include "system/color_loupe.h"
#include "system/hex_color.h"

#include <QPointer>

namespace pindle {

QString ScreenColorPicker::sourceName()
{
    return QStringLiteral("Pindle Colour Picker");
}

ScreenColorPicker::ScreenColorPicker(CopyText copy, Sample sample, Clock now, QObject* parent)
    : QObject(parent), copy_(std::move(copy)), sample_(std::move(sample)), now_(std::move(now))
{
}

ScreenColorPicker::~ScreenColorPicker() = default;

ScreenColorPicker::Sample ScreenColorPicker::systemSampler()
{
    struct Samplers
    {
        PortalColorPicker portal;
        ColorLoupe loupe;
    };
    // Shared between the sampler and the callback it passes on, so both pickers stay alive as long
    // as either is kept.
    auto samplers = std::make_shared<Samplers>();
    return [samplers](SampleDone done) {
        samplers->portal.pick([samplers, done](PortalColorPicker::Outcome outcome, QColor color) {
            switch (outcome) {
            case PortalColorPicker::Outcome::picked:
                done(color);
                return;
            case PortalColorPicker::Outcome::cancelled:
                done(std::nullopt);
                return;
            case PortalColorPicker::Outcome::unavailable:
                // The loupe steps in only here: cancelling the portal is an answer, not a reason
                // to ask again.
                samplers->loupe.pick(done);
                return;
            }
        });
    };
}

void ScreenColorPicker::pick(std::function<void(std::optional<QString>)> done)
{
    const auto answer = [done](std::optional<QString> text) {
        if (done)
            done(std::move(text));
    };
    if (picking_) {
        answer(std::nullopt);
        return;
    }
    picking_ = true;
    // The sampler may answer after this object is gone; then nothing is copied and done is not
    // called.
    sample_([self = QPointer(this), answer](std::optional<QColor> color) {
        if (!self)
            return;
        const std::optional<HexColor> hex = color ? HexColor::fromColor(*color) : std::nullopt;
        if (!hex) {
            self->picking_ = false;
            answer(std::nullopt);
            return;
        }
        const QString text = hex->rgbText();
        self->copy_(text, self->now_(), [self, answer, text](bool written) {
            if (!self)
                return;
            // Cleared before answering, so done can start the next pick straight away.
            self->picking_ = false;
            answer(written ? std::optional(text) : std::nullopt);
        });
    });
}

} // namespace pindle

/*
 * Carries the end of a screenshot run as one value: a kind plus the payload that belongs to it.
 * Both constructors that take a kind are private, so a fresh value comes from a named factory,
 * which sets the kind and fills in the matching payload while the rest keeps its defaults. The
 * in-place result can also wrap a whole ordinary run outcome, under its standard kind.
 */
#pragma once

#include "screenshots/captured_screenshot.h"
#include "screenshots/screenshot_types.h"

#include <QString>

namespace pindle {

// How one screenshot run ended. `text` carries the recognised text (also a
// picked colour code or copied file paths).
class ScreenshotRunOutcome
{
public:
    enum class Kind { failed, captured, text, busy, cancelled };

    static ScreenshotRunOutcome failed(ScreenshotError error)
    {
        ScreenshotRunOutcome o(Kind::failed);
        o.error_ = error;
        return o;
    }
    static ScreenshotRunOutcome captured(CapturedScreenshot shot, ScreenshotDelivery delivery)
    {
        ScreenshotRunOutcome o(Kind::captured);
        o.shot_ = std::move(shot);
        o.delivery_ = std::move(delivery);
        return o;
    }
    static ScreenshotRunOutcome text(QString text)
    {
        ScreenshotRunOutcome o(Kind::text);
        o.text_ = std::move(text);
        return o;
    }
    static ScreenshotRunOutcome busy() { return ScreenshotRunOutcome(Kind::busy); }
    static ScreenshotRunOutcome cancelled() { return ScreenshotRunOutcome(Kind::cancelled); }

    Kind kind() const { return kind_; }
    const QString& text() const { return text_; }
    // Starts as captureFailed and is returned unchecked, so even a cancelled run answers
    // captureFailed here. Check kind() first.
    ScreenshotError error() const { return error_; }
    const CapturedScreenshot& shot() const { return shot_; }
    const ScreenshotDelivery& delivery() const { return delivery_; }

    // Compares only the payload that the shared kind uses. Two captured runs are equal when shot
    // id and delivery match; the rest of the shot is not looked at.
    friend bool operator==(const ScreenshotRunOutcome& a, const ScreenshotRunOutcome& b)
    {
        if (a.kind_ != b.kind_)
            return false;
        switch (a.kind_) {
        case Kind::failed:
            return a.error_ == b.error_;
        case Kind::captured:
            return a.shot_.id == b.shot_.id && a.delivery_ == b.delivery_;
        case Kind::text:
            return a.text_ == b.text_;
        case Kind::busy:
        case Kind::cancelled:
            return true;
        }
        // Reached only by a value outside the enumerators. With no default case above, compilers
        // can warn when a new kind is left out.
        return false;
    }

private:
    explicit ScreenshotRunOutcome(Kind kind) : kind_(kind) {}

    Kind kind_;
    QString text_;
    ScreenshotError error_ = ScreenshotError::captureFailed;
    CapturedScreenshot shot_;
    ScreenshotDelivery delivery_;
};

// The result of capturing in place for quick annotation.
class InPlaceCaptureOutcome
{
public:
    enum class Kind { failed, captured, standard, busy, cancelled, window };

    static InPlaceCaptureOutcome failed(ScreenshotError error)
    {
        InPlaceCaptureOutcome o(Kind::failed);
        o.error = error;
        return o;
    }
    static InPlaceCaptureOutcome captured(InPlaceCapture capture)
    {
        InPlaceCaptureOutcome o(Kind::captured);
        o.capture = std::move(capture);
        return o;
    }
    static InPlaceCaptureOutcome standard(ScreenshotRunOutcome outcome)
    {
        InPlaceCaptureOutcome o(Kind::standard);
        o.run = std::move(outcome);
        return o;
    }
    static InPlaceCaptureOutcome busy() { return InPlaceCaptureOutcome(Kind::busy); }
    static InPlaceCaptureOutcome cancelled() { return InPlaceCaptureOutcome(Kind::cancelled); }
    static InPlaceCaptureOutcome window() { return InPlaceCaptureOutcome(Kind::window); }

    // Public and unguarded, so code that changes the kind must change the payload with it.
    Kind kind;
    ScreenshotError error = ScreenshotError::captureFailed;
    InPlaceCapture capture;
    // ScreenshotRunOutcome has no default constructor, so busy() fills the place; it means
    // something only when kind is standard.
    ScreenshotRunOutcome run = ScreenshotRunOutcome::busy();

private:
    explicit InPlaceCaptureOutcome(Kind k) : kind(k) {}
};

} // namespace pindle

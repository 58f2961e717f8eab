#pragma once

#include <QString>

namespace pindle {

// How one screenshot run ended. `text` carries the recognised text (also a
// picked colour code or copied file paths).
class ScreenshotRunOutcome
{
public:
    enum class Kind { failed, captured, text, busy, cancelled };

    static ScreenshotRunOutcome failed() { return ScreenshotRunOutcome(Kind::failed); }
    static ScreenshotRunOutcome captured() { return ScreenshotRunOutcome(Kind::captured); }
    static ScreenshotRunOutcome text(QString text) { return ScreenshotRunOutcome(Kind::text, std::move(text)); }
    static ScreenshotRunOutcome busy() { return ScreenshotRunOutcome(Kind::busy); }
    static ScreenshotRunOutcome cancelled() { return ScreenshotRunOutcome(Kind::cancelled); }

    Kind kind() const { return kind_; }
    const QString& text() const { return text_; }

    friend bool operator==(const ScreenshotRunOutcome&, const ScreenshotRunOutcome&) = default;

private:
    explicit ScreenshotRunOutcome(Kind kind, QString text = {}) : kind_(kind), text_(std::move(text)) {}

    Kind kind_;
    QString text_;
};

} // namespace pindle

#pragma once

#include "platform/reduce_motion.h"
#include "windows/onboarding_model.h"

#include <QAbstractButton>
#include <QColor>
#include <QLabel>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QTextLayout;
class QVariantAnimation;

namespace pindle {

class AppSettings;
class ClipPlayer;
class LoginItem;

// The three colours of the onboarding window.
namespace OnboardingPalette {
inline QColor paper() { return QColor::fromRgbF(0.984f, 0.973f, 0.953f); }
inline QColor ink() { return QColor::fromRgbF(0.141f, 0.133f, 0.169f); }
inline QColor muted() { return QColor::fromRgbF(0.42f, 0.408f, 0.451f); }
} // namespace OnboardingPalette

// Texts of the pages that depend on the settings.
namespace OnboardingTexts {
// The summon shortcut as "Super+Shift+Space", or "the tray menu" when off.
QString summonText(const AppSettings& settings);
// The clip of the hello page and of each feature page; nothing elsewhere.
QString clipName(const OnboardingModel::Page& page);
QString title(const OnboardingModel::Page& page);
QString body(const OnboardingModel::Page& page, const AppSettings& settings);
// "Start Pindle" on ready, "Finish" on another last page, else "Continue".
QString primaryTitle(const OnboardingModel& model);
// "Step 3 of 12", or "Done" where there are no dots.
QString stepLabel(const OnboardingModel& model);
// The keycaps a feature page shows: one per modifier, then the key; empty
// when the feature has no shortcut or it is off.
QStringList keycaps(const OnboardingModel::Page& page, const AppSettings& settings);
} // namespace OnboardingTexts

// A label of plain text, its lines centred with a little more space between
// them than the font gives. Screen readers read it as any label.
class SpacedLabel : public QLabel
{
    Q_OBJECT
public:
    // Added between two lines, in pixels.
    static constexpr qreal lineSpacing = 3;

    SpacedLabel(const QString& text, QWidget* parent = nullptr);
    // How many lines the text takes at `width`.
    int lineCount(int width) const;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Lays the text out at `width`; gives its height.
    qreal layOut(QTextLayout& layout, qreal width) const;
};

// A row of keycaps, read as one element: "Shortcut: Super+Shift+V".
class Keycaps : public QWidget
{
    Q_OBJECT
public:
    explicit Keycaps(QStringList parts, QWidget* parent = nullptr);
    const QStringList& parts() const { return parts_; }
    // The width of each cap: at least 28; 8 more on each side of a label
    // longer than one character.
    QList<qreal> capWidths() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QStringList parts_;
};

// The step dots, read as "Step N of M" ("Done" without dots).
class StepDots : public QWidget
{
    Q_OBJECT
public:
    explicit StepDots(std::optional<OnboardingModel::Step> step, const QString& label, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<OnboardingModel::Step> step_;
};

// The round Back and Close buttons in the top corners.
class CircleButton : public QAbstractButton
{
    Q_OBJECT
public:
    CircleButton(const QString& symbol, const QString& label, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {28, 28}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString symbol_;
};

// The wide ink capsule at the bottom.
class PrimaryButton : public QAbstractButton
{
    Q_OBJECT
public:
    explicit PrimaryButton(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {260, 44}; }

protected:
    void paintEvent(QPaintEvent* event) override;
};

// One page of the model: its clip, card or mascot, dots, heading and extras.
class OnboardingPage : public QWidget
{
    Q_OBJECT
public:
    OnboardingPage(const OnboardingModel& model, const AppSettings& settings, LoginItem* loginItem, bool reduceMotion,
                   QWidget* parent = nullptr);

    OnboardingModel::Page page() const { return page_; }
    ClipPlayer* clip() const { return clip_; }
    StepDots* dots() const { return dots_; }
    Keycaps* keycaps() const { return keycaps_; }
    QLabel* titleLabel() const { return title_; }
    SpacedLabel* bodyLabel() const { return body_; }
    void setReduceMotion(bool on);

private:
    OnboardingModel::Page page_;
    ClipPlayer* clip_ = nullptr;
    StepDots* dots_ = nullptr;
    Keycaps* keycaps_ = nullptr;
    QLabel* title_ = nullptr;
    SpacedLabel* body_ = nullptr;
};

// What the onboarding window shows: the page on show, the Back and Close
// buttons, the primary button and the keys (Return, Esc, Alt+Left, Ctrl+[).
// It holds the model.
class OnboardingView : public QWidget
{
    Q_OBJECT
public:
    static constexpr QSize size{640, 680};
    static constexpr int crossfadeMilliseconds = 180;

    OnboardingView(std::unique_ptr<OnboardingModel> model, AppSettings& settings, LoginItem* loginItem,
                   ReduceMotion* motion, QWidget* parent = nullptr);
    ~OnboardingView() override;

    OnboardingModel& model() const { return *model_; }
    OnboardingPage* page() const { return page_; }
    CircleButton* backButton() const { return back_; }
    CircleButton* closeButton() const { return close_; }
    PrimaryButton* primaryButton() const { return primary_; }
    // Whether a crossfade is running.
    bool fading() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void showPage(bool crossfade);
    void layoutChrome();
    bool reduceMotion() const;

    std::unique_ptr<OnboardingModel> model_;
    AppSettings& settings_;
    LoginItem* loginItem_ = nullptr;
    QPointer<ReduceMotion> reduceMotion_;
    OnboardingPage* page_ = nullptr;
    CircleButton* back_ = nullptr;
    CircleButton* close_ = nullptr;
    PrimaryButton* primary_ = nullptr;
    // The page left behind while it fades out.
    QPointer<QWidget> leaving_;
    QVariantAnimation* fade_ = nullptr;
};

} // namespace pindle

#pragma once

#include "system/privacy_settings_pane.h"

#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QScreen;

namespace pindle {

class PrompterSession;
class X11OverlayKeyboard;
class PrompterTextView;

// What the prompter's bar does outside the session.
struct PrompterControls
{
    std::function<void()> close;
    std::function<void(PrivacySettingsPane)> openSettings;
};

// The prompter: a black band hanging from the top of the screen, centred,
// with the script under its top edge and a thin bar of controls (follow
// mode, speed or listening state, time left, play or pause, close). While it
// is shown it holds the keyboard, on play or pause: Tab goes from control to
// control, Space or Enter presses one, Esc or Ctrl+W closes the band, and
// closing hands the keyboard back to the window that had it. Resting the
// pointer on it holds the text still at a set speed.
class PrompterPanel : public QWidget
{
    Q_OBJECT
public:
    static constexpr int textHeight = 150;
    static constexpr int barHeight = 34;
    static constexpr int maximumWidth = 560;

    PrompterPanel(PrompterSession& session, PrompterControls controls, QScreen* screen, QWidget* parent = nullptr);
    ~PrompterPanel() override;

    // Where the panel goes on a screen's available area (no camera notch on
    // this system, so no band): 184 tall, min(width − 32, 560) wide, centred,
    // touching the top.
    static QRect frameFor(const QRect& screenFrame, const QRect& availableFrame);

    // "0:43 left".
    static QString timeLeftText(double minutes);

    // Shows the panel and gives it the keyboard, remembering the window that
    // had it.
    void present();

    PrompterTextView* textView() const { return text_; }
    QWidget* bar() const { return bar_; }
    // The texts of the bar as shown (for tests and screen readers).
    QString barText() const;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void refreshBar();

    PrompterSession& session_;
    PrompterControls controls_;
    PrompterTextView* text_;
    QWidget* bar_;
    struct Bar;
    std::unique_ptr<Bar> b_;
    std::unique_ptr<X11OverlayKeyboard> keyboard_;
};

} // namespace pindle

#pragma once

#include <QImage>
#include <QMediaPlayer>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class QVideoFrame;
class QVideoSink;

namespace pindle {

// One short, silent clip of the onboarding, looping or held on a still frame,
// painted to fill the widget (cropped, never letterboxed) inside a rounded
// frame. Frames come through a video sink and are painted here, so the
// rounded corners clip them and an offscreen test can read them. A clip that
// is missing or cannot be played leaves the frame black and is not tried
// again until another one is asked for.
class ClipPlayer : public QWidget
{
    Q_OBJECT
public:
    struct Request
    {
        QString name;
        bool paused = false;
        friend bool operator==(const Request&, const Request&) = default;
    };

    // The still frame shown instead of the loop, in milliseconds.
    static constexpr qint64 stillPosition = 3000;
    // Larger frames are not the clips we ship: they stay black rather than
    // keep a core busy decoding them.
    static constexpr qint64 largestFrameArea = 3840 * 2160;

    explicit ClipPlayer(QWidget* parent = nullptr);
    ~ClipPlayer() override;

    // Where the installed clips are: share/pindle/clips beside the program's
    // bin folder (the build tree has the same layout).
    static QString installedFolder();
    // Tests point the player at clips of their own.
    void setFolder(const QString& folder) { folder_ = folder; }
    QString pathOf(const QString& name) const;

    // Shows the clip NAME.mp4: looping, or held at `stillPosition` when
    // paused; a player not painted yet starts it after its first paint. The
    // same request again changes nothing.
    void showClip(const QString& name, bool paused);
    // Lets go of the player; the frame turns black.
    void stop();

    const std::optional<Request>& shown() const { return shown_; }
    // The player of the current request; none while black.
    QMediaPlayer* player() const { return player_; }
    const QImage& frame() const { return frame_; }
    // The clip's own frame size (the image above is cropped and scaled to
    // the widget's size in device pixels).
    QSize videoSize() const { return videoSize_; }
    // Where the frame on show stands in its clip, in microseconds.
    qint64 frameTime() const { return frameTime_; }
    void setCornerRadius(qreal radius);
    // A frame as an image of `target` size in pixels, filled keeping the
    // frame's aspect: its middle part, what overflows cut off.
    static QImage frameImage(const QVideoFrame& frame, QSize target);

Q_SIGNALS:
    // A new frame arrived and will be painted.
    void frameArrived();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void startPlayer();
    void takeFrame(const QVideoFrame& frame);
    // The frame_ of a video frame, at the widget's size.
    void convert(const QVideoFrame& frame);
    void giveUp();

    QString folder_;
    std::optional<Request> shown_;
    QPointer<QMediaPlayer> player_;
    QVideoSink* sink_ = nullptr;
    QImage frame_;
    qint64 frameTime_ = -1;
    // Frames shown since the clip last started from its beginning.
    int framesThisRound_ = 0;
    QSize videoSize_;
    qreal cornerRadius_ = 16;
    bool painted_ = false;
    bool waitingForPaint_ = false;
};

} // namespace pindle

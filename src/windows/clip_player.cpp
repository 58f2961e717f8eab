#include "windows/clip_player.h"

#include "paper/continuous_shapes.h"
#include "platform/media_backend.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMediaPlayer>
#include <QPainter>
#include <QUrl>
#include <QVideoFrame>
#include <QVideoSink>

#include <vector>

namespace pindle {

namespace {

// The part of a frame of `source` size that fills `target` keeping its
// aspect: the middle, with what overflows cut off.
QRect filledPart(QSize source, QSize target)
{
    const qreal scale = qMax(qreal(target.width()) / source.width(), qreal(target.height()) / source.height());
    const QSize shown = QSizeF(target.width() / scale, target.height() / scale)
                            .toSize()
                            .boundedTo(source)
                            .expandedTo(QSize(1, 1));
    return QRect(QPoint((source.width() - shown.width()) / 2, (source.height() - shown.height()) / 2), shown);
}

// The clips are planar YUV 4:2:0. Qt's own conversion goes through a
// graphics context, which costs a core and tens of megabytes under a
// software renderer, and would leave a full-size image to scale at every
// paint. This one reads the planes once, straight at the size the frame is
// drawn (nearest sample, BT.601 limited range), so a paint only copies it.
QImage yuv420Image(QVideoFrame frame, QSize target)
{
    const QSize source = frame.size();
    const QRect part = filledPart(source, target);
    if (!frame.map(QVideoFrame::ReadOnly))
        return {};
    const bool interleaved = frame.pixelFormat() == QVideoFrameFormat::Format_NV12;
    const uchar* luma = frame.bits(0);
    const uchar* chromaU = frame.bits(1);
    const uchar* chromaV = interleaved ? frame.bits(1) + 1 : frame.bits(2);
    const int lumaStride = frame.bytesPerLine(0);
    const int uStride = frame.bytesPerLine(1);
    const int vStride = interleaved ? uStride : frame.bytesPerLine(2);
    const int chromaStep = interleaved ? 2 : 1;

    // Which sample each column reads, worked out once rather than divided
    // out at every pixel.
    std::vector<int> lumaColumn(size_t(target.width()));
    std::vector<int> chromaColumn(size_t(target.width()));
    for (int x = 0; x < target.width(); ++x) {
        const int sx = part.left() + x * part.width() / target.width();
        lumaColumn[size_t(x)] = sx;
        chromaColumn[size_t(x)] = (sx / 2) * chromaStep;
    }
    const auto clamp = [](int value) { return value < 0 ? 0 : value > 255 ? 255 : value; };
    QImage image(target, QImage::Format_RGB32);
    for (int y = 0; y < target.height(); ++y) {
        const int sy = part.top() + y * part.height() / target.height();
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        const uchar* lumaRow = luma + sy * lumaStride;
        const uchar* uRow = chromaU + (sy / 2) * uStride;
        const uchar* vRow = chromaV + (sy / 2) * vStride;
        for (int x = 0; x < target.width(); ++x) {
            const int c = (int(lumaRow[lumaColumn[size_t(x)]]) - 16) * 298 + 128;
            const int d = int(uRow[chromaColumn[size_t(x)]]) - 128;
            const int e = int(vRow[chromaColumn[size_t(x)]]) - 128;
            line[x] = 0xff000000u | uint(clamp((c + 409 * e) >> 8)) << 16 | uint(clamp((c - 100 * d - 208 * e) >> 8)) << 8
                      | uint(clamp((c + 516 * d) >> 8));
        }
    }
    frame.unmap();
    return image;
}

} // namespace

QImage ClipPlayer::frameImage(const QVideoFrame& frame, QSize target)
{
    if (!frame.isValid() || target.isEmpty() || frame.size().isEmpty())
        return {};
    switch (frame.pixelFormat()) {
    case QVideoFrameFormat::Format_YUV420P:
    case QVideoFrameFormat::Format_NV12:
        if (frame.handleType() == QVideoFrame::NoHandle)
            return yuv420Image(frame, target);
        break;
    default:
        break;
    }
    const QImage image = frame.toImage();
    if (image.isNull())
        return {};
    return image.copy(filledPart(image.size(), target))
        .scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_RGB32);
}

ClipPlayer::ClipPlayer(QWidget* parent) : QWidget(parent), folder_(installedFolder())
{
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

ClipPlayer::~ClipPlayer()
{
    stop();
}

QString ClipPlayer::installedFolder()
{
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/pindle/clips"));
}

QString ClipPlayer::pathOf(const QString& name) const
{
    // A name is one file of the folder, never a path of its own.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.startsWith(QLatin1Char('.')))
        return {};
    const QFileInfo file(QDir(folder_).filePath(name + QStringLiteral(".mp4")));
    return file.isFile() && file.size() > 0 ? file.absoluteFilePath() : QString();
}

void ClipPlayer::setCornerRadius(qreal radius)
{
    cornerRadius_ = radius;
    update();
}

void ClipPlayer::showClip(const QString& name, bool paused)
{
    const Request request{name, paused};
    if (shown_ == request)
        return;
    stop();
    shown_ = request;
    // The first player of the process loads and probes the decoders, which
    // takes a while: a frame not yet on screen shows first, black, and the
    // clip starts right after (from its first paint).
    if (painted_)
        startPlayer();
    else
        waitingForPaint_ = true;
}

void ClipPlayer::startPlayer()
{
    waitingForPaint_ = false;
    if (!shown_)
        return;
    const QString path = pathOf(shown_->name);
    if (path.isEmpty())
        return;

    // No audio output: the clips are silent, and one with sound plays mute.
    auto* player = new QMediaPlayer(this);
    quietMediaLibraries();
    sink_ = new QVideoSink(player);
    player->setVideoSink(sink_);
    connect(sink_, &QVideoSink::videoFrameChanged, this, &ClipPlayer::takeFrame);
    connect(player, &QMediaPlayer::errorOccurred, this, [this, player] {
        if (player == player_)
            giveUp();
    });
    // Qt's FFmpeg backend stops at the end whatever the loop count says,
    // and once there it does not always seek back to the start: the clip is
    // loaded again instead, unless that round showed no frame at all (a
    // broken file would be loaded over and over).
    connect(player, &QMediaPlayer::mediaStatusChanged, this, [this, player](QMediaPlayer::MediaStatus status) {
        if (status != QMediaPlayer::EndOfMedia || player != player_ || !shown_ || shown_->paused)
            return;
        if (!framesThisRound_) {
            giveUp();
            return;
        }
        // From the event loop: the backend is still inside this signal.
        QMetaObject::invokeMethod(
            this,
            [this, player] {
                if (player != player_)
                    return;
                framesThisRound_ = 0;
                const QUrl source = player->source();
                player->setSource(QUrl());
                player->setSource(source);
                if (isVisible())
                    player->play();
            },
            Qt::QueuedConnection);
    });
    player_ = player;
    framesThisRound_ = 0;
    player->setSource(QUrl::fromLocalFile(path));
    if (!player_)
        return; // the source failed at once
    if (shown_->paused) {
        player->setPosition(stillPosition);
        player->pause();
    } else {
        player->setLoops(QMediaPlayer::Infinite);
        if (isVisible())
            player->play();
    }
}

void ClipPlayer::stop()
{
    if (player_) {
        QMediaPlayer* player = player_;
        player_ = nullptr;
        disconnect(player, nullptr, this, nullptr);
        if (sink_)
            disconnect(sink_, nullptr, this, nullptr);
        player->stop();
        // Released from the event loop: the backend may still be inside a
        // call that reaches here (an error, a frame).
        player->deleteLater();
    }
    sink_ = nullptr;
    shown_.reset();
    waitingForPaint_ = false;
    if (!frame_.isNull()) {
        frame_ = QImage();
        frameTime_ = -1;
        update();
    }
}

void ClipPlayer::giveUp()
{
    // Black from now on; the request stays, so it is not tried again.
    const std::optional<Request> kept = shown_;
    stop();
    shown_ = kept;
}

void ClipPlayer::takeFrame(const QVideoFrame& frame)
{
    if (!frame.isValid())
        return;
    const QSize videoSize = frame.size();
    if (qint64(videoSize.width()) * videoSize.height() > largestFrameArea) {
        giveUp();
        return;
    }
    convert(frame);
    frameTime_ = frame.startTime();
    ++framesThisRound_;
    videoSize_ = videoSize;
    update();
    Q_EMIT frameArrived();
}

void ClipPlayer::convert(const QVideoFrame& frame)
{
    const qreal ratio = devicePixelRatioF();
    frame_ = frameImage(frame, (QSizeF(size()) * ratio).toSize());
    frame_.setDevicePixelRatio(ratio);
}

void ClipPlayer::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A still frame gets no new one: the one on show is converted again.
    if (sink_ && !frame_.isNull()) {
        convert(sink_->videoFrame());
        update();
    }
}

void ClipPlayer::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (player_ && shown_ && !shown_->paused)
        player_->play();
}

void ClipPlayer::hideEvent(QHideEvent* event)
{
    // Nothing is decoded for a frame no one sees.
    if (player_ && shown_ && !shown_->paused)
        player_->pause();
    QWidget::hideEvent(event);
}

void ClipPlayer::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25);
    const QPainterPath shape = ContinuousShapes::roundedRect(bounds, cornerRadius_);
    if (frame_.isNull()) {
        painter.fillPath(shape, Qt::black);
    } else {
        // Already cropped and sized to the widget: copied as it stands.
        painter.save();
        painter.setClipPath(shape);
        painter.drawImage(QPointF(0, 0), frame_);
        painter.restore();
    }
    painter.setPen(QPen(QColor(0, 0, 0, qRound(0.12 * 255)), 0.5));
    painter.drawPath(shape);

    painted_ = true;
    if (waitingForPaint_) {
        waitingForPaint_ = false;
        QMetaObject::invokeMethod(
            this,
            [this, request = shown_] {
                if (shown_ == request && !player_)
                    startPlayer();
            },
            Qt::QueuedConnection);
    }
}

} // namespace pindle

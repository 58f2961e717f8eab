#include "windows/clip_player.h"

#include "paper/continuous_shapes.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMediaPlayer>
#include <QPainter>
#include <QUrl>
#include <QVideoFrame>
#include <QVideoSink>

namespace pindle {

namespace {

// The clips are planar YUV 4:2:0. Qt's own conversion goes through a
// graphics context, which costs a core and tens of megabytes under a
// software renderer; this one reads the planes at the size the frame is
// drawn (nearest sample, BT.601 limited range) and costs a few milliseconds.
QImage yuv420Image(QVideoFrame frame, QSize target)
{
    const QSize source = frame.size();
    target = target.boundedTo(source).expandedTo(QSize(1, 1));
    if (!frame.map(QVideoFrame::ReadOnly))
        return {};
    const bool interleaved = frame.pixelFormat() == QVideoFrameFormat::Format_NV12;
    const uchar* luma = frame.bits(0);
    const uchar* chromaU = frame.bits(1);
    const uchar* chromaV = interleaved ? frame.bits(1) + 1 : frame.bits(2);
    const int lumaStride = frame.bytesPerLine(0);
    const int chromaStride = frame.bytesPerLine(1);
    const int chromaStep = interleaved ? 2 : 1;
    QImage image(target, QImage::Format_RGB32);
    for (int y = 0; y < target.height(); ++y) {
        const int sy = y * source.height() / target.height();
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        const uchar* lumaRow = luma + sy * lumaStride;
        const uchar* uRow = chromaU + (sy / 2) * chromaStride;
        const uchar* vRow = chromaV + (sy / 2) * (interleaved ? chromaStride : frame.bytesPerLine(2));
        for (int x = 0; x < target.width(); ++x) {
            const int sx = x * source.width() / target.width();
            const int c = (int(lumaRow[sx]) - 16) * 298;
            const int d = int(uRow[(sx / 2) * chromaStep]) - 128;
            const int e = int(vRow[(sx / 2) * chromaStep]) - 128;
            line[x] = qRgb(qBound(0, (c + 409 * e + 128) >> 8, 255), qBound(0, (c - 100 * d - 208 * e + 128) >> 8, 255),
                           qBound(0, (c + 516 * d + 128) >> 8, 255));
        }
    }
    frame.unmap();
    return image;
}

} // namespace

QImage ClipPlayer::frameImage(const QVideoFrame& frame, QSizeF drawn)
{
    switch (frame.pixelFormat()) {
    case QVideoFrameFormat::Format_YUV420P:
    case QVideoFrameFormat::Format_NV12:
        if (frame.handleType() == QVideoFrame::NoHandle) {
            // Big enough to fill the frame after its crop.
            const QSizeF source = frame.size();
            const qreal scale = qMin(1.0, qMax(drawn.width() / source.width(), drawn.height() / source.height()));
            return yuv420Image(frame, (source * scale).toSize());
        }
        break;
    default:
        break;
    }
    return frame.toImage();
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
    sink_ = new QVideoSink(player);
    player->setVideoSink(sink_);
    connect(sink_, &QVideoSink::videoFrameChanged, this, &ClipPlayer::takeFrame);
    connect(player, &QMediaPlayer::errorOccurred, this, [this, player] {
        if (player == player_)
            giveUp();
    });
    player_ = player;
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
    frame_ = frameImage(frame, QSizeF(size()) * devicePixelRatioF());
    frameTime_ = frame.startTime();
    videoSize_ = videoSize;
    update();
    Q_EMIT frameArrived();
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
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF bounds = QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25);
    const QPainterPath shape = ContinuousShapes::roundedRect(bounds, cornerRadius_);
    painter.fillPath(shape, Qt::black);
    if (!frame_.isNull() && !bounds.isEmpty()) {
        // Fill the bounds keeping the aspect: crop what overflows.
        const QSizeF image = frame_.size();
        const qreal scale = qMax(bounds.width() / image.width(), bounds.height() / image.height());
        const QSizeF shown(bounds.width() / scale, bounds.height() / scale);
        const QRectF source(QPointF((image.width() - shown.width()) / 2, (image.height() - shown.height()) / 2), shown);
        painter.save();
        painter.setClipPath(shape);
        painter.drawImage(bounds, frame_, source);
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

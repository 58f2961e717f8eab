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

    const QString path = pathOf(name);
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
    if (paused) {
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
    const QSize size = frame.size();
    if (qint64(size.width()) * size.height() > largestFrameArea) {
        giveUp();
        return;
    }
    frame_ = frame.toImage();
    frameTime_ = frame.startTime();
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
}

} // namespace pindle

// The onboarding's clip player, offscreen: frames arrive through the video
// sink, the same request keeps its player, a still frame stands at three
// seconds, and clips that are missing or broken stay black without being
// tried again. Every clip we ship decodes, within its size and length.

#include "platform/media_backend.h"
#include "platform/system_alert_sounds.h"
#include "settings/app_settings.h"
#include "windows/clip_player.h"

#include <QtTest>

#include <QApplication>
#include <QMediaPlayer>
#include <QSignalSpy>
#include <QSoundEffect>
#include <QTemporaryDir>
#include <QVideoFrame>

using namespace pindle;

namespace {

// Taken from the source tree, so the tests find the clips wherever they are built or started.
const QString shippedFolder = QStringLiteral(PINDLE_SOURCE_DIR "/resources/clips");

// Both the decoding test and the size test go through this list, so a clip added to the folder is
// checked only once its name stands here.
const QStringList shippedNames{"meet-pindle", "living-notch", "agents",    "clipboard",   "screenshot",
                               "copy-text",   "quick-notes",  "file-shelf", "pick-colour", "every-screen"};

// A shown player over the shipped clips.
struct Shown
{
    ClipPlayer player;
    Shown()
    {
        player.setFolder(shippedFolder);
        // Half of the clips' 1200 by 676, so a drawn frame can be expected at exactly this size.
        player.resize(600, 338);
        player.show();
    }
};

// Waits for a frame that arrives after this call; earlier ones don't count. Call it straight after
// showClip, before events are handled, or a still clip may have shown its only frame already.
bool waitForFrame(ClipPlayer& player, int timeout = 10000)
{
    QSignalSpy frames(&player, &ClipPlayer::frameArrived);
    return frames.wait(timeout);
}

} // namespace

class ClipPlayerTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sameRequestKeepsThePlayer();
    void pausedHoldsTheFrameAtThreeSeconds();
    void loopingShowsMovingFrames();
    void loopingStartsAgainAfterTheEnd();
    void missingClipIsBlackAndNotTriedAgain();
    void brokenClipsStayBlack_data();
    void brokenClipsStayBlack();
    void hiddenPlayerDecodesNothing();
    void stopLetsGoOfThePlayer();
    void startsAfterItsFirstPaint();
    void everyShippedClipDecodes_data();
    void everyShippedClipDecodes();
    void shippedClipsFitTheirBudget();
    void alertSoundsStillLoad();
    void planarFramesConvertLikeQt();
    void backendKeepsItsDebugLinesToItself();
};

void ClipPlayerTest::sameRequestKeepsThePlayer()
{
    Shown shown;
    shown.player.showClip("meet-pindle", false);
    // The player is made only after the first paint, so it has to be waited for.
    QTRY_VERIFY(shown.player.player());
    QMediaPlayer* looping = shown.player.player();
    shown.player.showClip("meet-pindle", false);
    // The same pointer shows that the clip went on and was not started afresh.
    QCOMPARE(shown.player.player(), looping);
    QCOMPARE(looping->loops(), int(QMediaPlayer::Infinite));
    // With no audio output attached, nothing can be heard.
    QVERIFY(!looping->audioOutput());

    shown.player.showClip("meet-pindle", true);
    // The paused flag is part of the request: the same clip held still gets another player.
    QVERIFY(shown.player.player() != looping);
    QCOMPARE(*shown.player.shown(), (ClipPlayer::Request{"meet-pindle", true}));
}

// Frame times are in microseconds. 1'000'000 / 24 gives 41666, one frame at 24 a second, so a time
// between 2958334 and 3041666 is accepted as three seconds.
void ClipPlayerTest::pausedHoldsTheFrameAtThreeSeconds()
{
    Shown shown;
    shown.player.showClip("meet-pindle", true);
    QVERIFY(waitForFrame(shown.player));
    // The seek may show a frame on its way; the one that stays is at 3 s.
    QTRY_VERIFY_WITH_TIMEOUT(qAbs(shown.player.frameTime() - 3'000'000) <= 1'000'000 / 24, 5000);
    QCOMPARE(shown.player.player()->playbackState(), QMediaPlayer::PausedState);
    const QImage still = shown.player.frame();
    QVERIFY(!still.isNull());
    QSignalSpy frames(&shown.player, &ClipPlayer::frameArrived);
    // At 24 frames a second a running clip would bring about seven in this time.
    QVERIFY(!frames.wait(300));
}

void ClipPlayerTest::loopingShowsMovingFrames()
{
    Shown shown;
    shown.player.showClip("meet-pindle", false);
    QVERIFY(waitForFrame(shown.player));
    const QImage first = shown.player.frame();
    // Compares the pixels, so a new frame with the same picture doesn't count as movement.
    QTRY_VERIFY_WITH_TIMEOUT(shown.player.frame() != first, 5000);
    QCOMPARE(shown.player.player()->playbackState(), QMediaPlayer::PlayingState);
}

void ClipPlayerTest::loopingStartsAgainAfterTheEnd()
{
    Shown shown;
    shown.player.showClip("meet-pindle", false);
    QVERIFY(waitForFrame(shown.player));
    QMediaPlayer* player = shown.player.player();
    // Near the end, then past it: the clip comes round to its start and
    // goes on playing.
    player->setPosition(player->duration() - 300);
    // The player counts in milliseconds and the frames in microseconds, hence the factor of 1000.
    // For a clip of 5000 ms the seek goes to 4700 and a frame from 4600 on will do, which leaves
    // room for a seek that lands a little early.
    QTRY_VERIFY_WITH_TIMEOUT(shown.player.frameTime() >= (player->duration() - 400) * 1000, 3000);
    // A negative time is no position in the clip and must not pass for its start.
    QTRY_VERIFY_WITH_TIMEOUT(shown.player.frameTime() >= 0 && shown.player.frameTime() < 1'000'000, 3000);
    const qint64 restarted = shown.player.frameTime();
    QTRY_VERIFY_WITH_TIMEOUT(shown.player.frameTime() > restarted, 3000);
    // The loop happens inside the one player and makes no new one.
    QCOMPARE(shown.player.player(), player);
    QCOMPARE(player->playbackState(), QMediaPlayer::PlayingState);
}

void ClipPlayerTest::missingClipIsBlackAndNotTriedAgain()
{
    Shown shown;
    shown.player.showClip("no-such-clip", false);
    QVERIFY(!shown.player.player());
    QCOMPARE(*shown.player.shown(), (ClipPlayer::Request{"no-such-clip", false}));
    shown.player.showClip("no-such-clip", false);
    QVERIFY(!shown.player.player());
    QVERIFY(shown.player.frame().isNull());

    // A clip that could not be found must not keep the next request from playing.
    shown.player.showClip("agents", false);
    QVERIFY(waitForFrame(shown.player));
}

void ClipPlayerTest::brokenClipsStayBlack_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("empty") << "empty";
    QTest::newRow("truncated") << "truncated";
    QTest::newRow("not a video") << "text";
    QTest::newRow("a folder") << "folder";
    // From the shipped folder this leads back to a real clip, which would play if names were
    // simply joined to the folder. It must stay black although the file is there.
    QTest::newRow("a path") << "../clips/meet-pindle";
}

void ClipPlayerTest::brokenClipsStayBlack()
{
    QFETCH(QString, kind);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath("broken.mp4");
    if (kind == "empty") {
        // Opening for writing is enough to create the file with no content.
        QFile(path).open(QIODevice::WriteOnly);
    } else if (kind == "truncated") {
        QFile shipped(shippedFolder + "/meet-pindle.mp4");
        QVERIFY(shipped.open(QIODevice::ReadOnly));
        QFile cut(path);
        QVERIFY(cut.open(QIODevice::WriteOnly));
        // Keeps only the first 3000 bytes. The file is closed at the end of this block, so the
        // player finds them all on disk.
        cut.write(shipped.read(3000));
    } else if (kind == "text") {
        QFile text(path);
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write(QByteArray(4096, 'x'));
    } else if (kind == "folder") {
        QVERIFY(QDir(folder.path()).mkdir("broken.mp4"));
    }
    ClipPlayer player;
    // The row with a path needs the folder where that path leads to a real clip; the others use
    // the temporary one with the broken file.
    player.setFolder(kind.startsWith("..") ? shippedFolder : folder.path());
    player.resize(600, 338);
    player.show();
    player.showClip(kind.startsWith("..") ? kind : QStringLiteral("broken"), false);
    QSignalSpy frames(&player, &ClipPlayer::frameArrived);
    QVERIFY(!frames.wait(500));
    QVERIFY(player.frame().isNull());
    // Given up, not tried again: the request stays and nothing plays.
    QVERIFY(player.shown().has_value());
    // A slow machine may take a while to find out the file is broken.
    QTRY_VERIFY_WITH_TIMEOUT(!player.player() || player.player()->playbackState() != QMediaPlayer::PlayingState
                                 || player.player()->error() != QMediaPlayer::NoError,
                             20000);
    // Looked at again because finding the fault can take long, and no picture may have appeared
    // meanwhile.
    QVERIFY(player.frame().isNull());
}

void ClipPlayerTest::hiddenPlayerDecodesNothing()
{
    Shown shown;
    shown.player.showClip("clipboard", false);
    QVERIFY(waitForFrame(shown.player));
    shown.player.hide();
    // Checked without waiting: hiding has to pause the player before hide returns.
    QCOMPARE(shown.player.player()->playbackState(), QMediaPlayer::PausedState);
    QSignalSpy frames(&shown.player, &ClipPlayer::frameArrived);
    QVERIFY(!frames.wait(300));
    shown.player.show();
    // Showing goes on with the player that was paused; no new request is made.
    QCOMPARE(shown.player.player()->playbackState(), QMediaPlayer::PlayingState);
}

void ClipPlayerTest::stopLetsGoOfThePlayer()
{
    Shown shown;
    shown.player.showClip("clipboard", false);
    QVERIFY(waitForFrame(shown.player));
    // Turns null by itself when the player is deleted, so the deletion can be watched without
    // touching freed memory.
    QPointer<QMediaPlayer> player = shown.player.player();
    shown.player.stop();
    QVERIFY(!shown.player.shown());
    QVERIFY(shown.player.frame().isNull());
    // The request and the picture are gone at once, but the deletion may wait for the event loop.
    QTRY_VERIFY(player.isNull());
}

void ClipPlayerTest::startsAfterItsFirstPaint()
{
    // A frame never painted (a hidden page) decodes nothing.
    ClipPlayer player;
    player.setFolder(shippedFolder);
    player.resize(600, 338);
    player.showClip("agents", false);
    // Gives a player that starts too early its chance to do so before the check.
    QCoreApplication::processEvents();
    QVERIFY(!player.player());
    // The request made while hidden is kept, so showing is all it takes to start.
    player.show();
    QTRY_VERIFY(player.player());
}

void ClipPlayerTest::everyShippedClipDecodes_data()
{
    QTest::addColumn<QString>("name");
    for (const QString& name : shippedNames)
        QTest::newRow(qPrintable(name)) << name;
}

void ClipPlayerTest::everyShippedClipDecodes()
{
    QFETCH(QString, name);
    Shown shown;
    shown.player.showClip(name, false);
    QVERIFY(waitForFrame(shown.player));
    // The clip's own size, whereas the frame compared next has been scaled to the widget.
    QCOMPARE(shown.player.videoSize(), QSize(1200, 676));
    QCOMPARE(shown.player.frame().size(), QSize(600, 338));
    QMediaPlayer* player = shown.player.player();
    // Asks the file itself: a clip must carry no sound track, beyond the player having no output
    // for one.
    QVERIFY(!player->hasAudio());
    QVERIFY2(player->duration() >= 4000 && player->duration() <= 6000, qPrintable(QString::number(player->duration())));
}

void ClipPlayerTest::shippedClipsFitTheirBudget()
{
    qint64 total = 0;
    for (const QString& name : shippedNames) {
        const QFileInfo clip(shippedFolder + "/" + name + ".mp4");
        // Comes first because a missing file reports a size of 0 and would fit the budget.
        QVERIFY2(clip.isFile(), qPrintable(name));
        QVERIFY2(clip.size() <= 700 * 1000, qPrintable(name));
        total += clip.size();
    }
    // Ten clips at the limit of 700,000 bytes make 7,000,000, which fits the 7,340,032 allowed
    // here. From an eleventh clip on, the total can be the tighter limit.
    QVERIFY(total <= 7 * 1024 * 1024);
}

void ClipPlayerTest::alertSoundsStillLoad()
{
    // The backend chosen for the clips also plays the agents' alert sounds.
    QCOMPARE(qgetenv("QT_MEDIA_BACKEND"), QByteArray("ffmpeg"));
    for (const QString& name : AppSettings::alertSoundNames()) {
        QSoundEffect effect;
        effect.setSource(QUrl("qrc" + SystemAlertSounds::resourcePath(name)));
        // Loading goes on in the background, so the status is polled; a sound that can't be
        // decoded never becomes ready and runs into the timeout.
        QTRY_VERIFY2(effect.status() == QSoundEffect::Ready, qPrintable(name));
    }
}

void ClipPlayerTest::planarFramesConvertLikeQt()
{
    // Four colour blocks in a planar frame: the player's own conversion
    // reads them as Qt's does.
    QVideoFrame frame(QVideoFrameFormat(QSize(32, 16), QVideoFrameFormat::Format_YUV420P));
    QVERIFY(frame.map(QVideoFrame::WriteOnly));
    // Each row holds one block's values for planes 0, 1 and 2, which are Y, U and V in this
    // format. The last block has both colour values at the neutral 128, so it comes out without a
    // tint.
    const int blocks[4][3] = {{81, 90, 240}, {145, 54, 34}, {41, 240, 110}, {235, 128, 128}};
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x)
            frame.bits(0)[y * frame.bytesPerLine(0) + x] = uchar(blocks[x / 8][0]);
    // The two colour planes have half the width and height, so their blocks are 4 wide and not 8:
    // column 12 of the first plane and column 6 here both belong to block 1. Rows are stepped by
    // bytesPerLine because they may be padded.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x) {
            frame.bits(1)[y * frame.bytesPerLine(1) + x] = uchar(blocks[x / 4][1]);
            frame.bits(2)[y * frame.bytesPerLine(2) + x] = uchar(blocks[x / 4][2]);
        }
    // Both conversions below read the frame, so the mapping for writing has to end first.
    frame.unmap();
    const QImage ours = ClipPlayer::frameImage(frame, QSize(32, 16));
    const QImage qts = frame.toImage();
    QCOMPARE(ours.size(), QSize(32, 16));
    // Allows 3 steps in each channel, as two conversions may round differently.
    const auto near = [](const QColor& a, const QColor& b) {
        return qAbs(a.red() - b.red()) <= 3 && qAbs(a.green() - b.green()) <= 3 && qAbs(a.blue() - b.blue()) <= 3;
    };
    for (int block = 0; block < 4; ++block) {
        // Columns 4, 12, 20 and 28 are the middles of the blocks, away from the edges where
        // neighbouring colours may blend.
        const QColor a = ours.pixelColor(block * 8 + 4, 8);
        const QColor b = qts.pixelColor(block * 8 + 4, 8);
        QVERIFY2(near(a, b), qPrintable(QStringLiteral("%1 against %2").arg(a.name(), b.name())));
    }
    // Drawn smaller, it is converted smaller.
    QCOMPARE(ClipPlayer::frameImage(frame, QSize(16, 8)).size(), QSize(16, 8));
    // Drawn square, it keeps its aspect: the middle two blocks fill it.
    const QImage square = ClipPlayer::frameImage(frame, QSize(8, 8));
    QCOMPARE(square.size(), QSize(8, 8));
    // The square shows columns 8 to 23 of the frame at half size. Its column 1 comes from about
    // column 10, in block 1, and its column 6 from about column 20, in block 2.
    QVERIFY(near(square.pixelColor(1, 4), qts.pixelColor(12, 8)));
    QVERIFY(near(square.pixelColor(6, 4), qts.pixelColor(20, 8)));
}

namespace {
// Kept outside the test because a message handler is a plain function and can't capture anything.
QStringList defaultDebugLines;
QtMessageHandler previousHandler = nullptr;
// Notes plain debug lines of the default category and passes every message on, so the test log
// stays complete.
void recordDefaultDebug(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtDebugMsg && context.category && QByteArray(context.category) == "default")
        defaultDebugLines << message;
    previousHandler(type, context, message);
}
} // namespace

void ClipPlayerTest::backendKeepsItsDebugLinesToItself()
{
    // The backend's hardware probe runs for every clip and writes plain
    // debug lines; a user starting the program from a terminal sees none.
    defaultDebugLines.clear();
    previousHandler = qInstallMessageHandler(recordDefaultDebug);
    {
        // The player lives only inside this block, so lines written while it is taken down are
        // recorded too.
        Shown shown;
        shown.player.showClip("agents", false);
        QVERIFY(waitForFrame(shown.player));
    }
    qInstallMessageHandler(previousHandler);
    QVERIFY2(defaultDebugLines.isEmpty(), qPrintable(defaultDebugLines.join(QLatin1Char('\n'))));
}

// Written out instead of using Qt Test's macro because the backend has to be chosen before the
// application exists.
int main(int argc, char** argv)
{
    // Drops what the shell may have set, so the tests see the choice made by chooseMediaBackend
    // and not the user's.
    qunsetenv("QT_MEDIA_BACKEND");
    qunsetenv("QT_LOGGING_RULES");
    chooseMediaBackend();
    QApplication application(argc, argv);
    ClipPlayerTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_clip_player.moc"

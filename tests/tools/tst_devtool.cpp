/*
 * Starts the pindle-devtool program as a child process and judges it from outside, by its exit
 * status, what it prints and the pictures it writes. A single helper does the starting and hands
 * back status, output and errors, so the tests differ only in arguments, script and checks. In the
 * table-driven tests a _data function fills the rows first, then the body of the same name runs
 * once for each row. The rows expect 0 for success, 2 for arguments or script lines that aren't
 * understood, and 1 for a picture that can't be written.
 */
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

class TestDevtool : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void renderMascot();
    void badInput_data();
    void badInput();
    void notchTrace();
    void workspaceTrace_data();
    void workspaceTrace();
    void workspaceDemo_data();
    void workspaceDemo();

private:
    struct Run
    {
        // The exit code, or -1 after a crash, so that a crash can't be taken for one of the
        // statuses the tests expect.
        int status;
        QString out;
        QString err;
    };
    // Runs the tool to its end with the input on its standard input. Without a home the child
    // inherits the test's own environment; with one, its settings and data go under that folder
    // and it draws offscreen.
    Run run(const QStringList& arguments, const QByteArray& input = {}, const QString& home = {})
    {
        // The tool is looked for beside the main program, whose path the build passes in.
        const QString tool = QFileInfo(QStringLiteral(PINDLE_EXECUTABLE)).dir().filePath(QStringLiteral("pindle-devtool"));
        QProcess process;
        if (!home.isEmpty()) {
            // What is set here replaces the child's whole environment, so it begins as a copy of
            // the current one; PATH and library paths would be lost otherwise.
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("HOME"), home);
            // Where the XDG variables are set they win over HOME, so moving HOME alone could still
            // lead the child to the user's real files.
            environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
            environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
            environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
            process.setProcessEnvironment(environment);
        }
        process.start(tool, arguments);
        process.write(input);
        // Gives the child its end of input once the script is written. A command that reads its
        // script to the end would wait for more without it.
        process.closeWriteChannel();
        // No event loop runs here: this wait is also what passes the buffered script on and
        // collects the output.
        process.waitForFinished(60000);
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                QString::fromUtf8(process.readAllStandardOutput()), QString::fromUtf8(process.readAllStandardError())};
    }
};

void TestDevtool::renderMascot()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("held.png"));
    const Run r = run({QStringLiteral("render-mascot"), QStringLiteral("--pose"), QStringLiteral("held"),
                       QStringLiteral("--blink"), QStringLiteral("0.5"), QStringLiteral("--scale"), QStringLiteral("2"),
                       QStringLiteral("--out"), file});
    QCOMPARE(r.status, 0);
    const QImage image(file);
    // Checked before any pixel is read: a picture that is absent or unreadable loads as a null
    // image of size 0 by 0 and fails here. At --scale 2 this is a mascot of 48 by 100.
    QCOMPARE(image.size(), QSize(96, 200));
    QVERIFY(image.hasAlphaChannel());
    QCOMPARE(qAlpha(image.pixel(0, 0)), 0); // transparent around the mascot
    QVERIFY(qAlpha(image.pixel(47, 194)) > 0); // the bottom bend of the wire
}

// Each row has one fault, the status it must end with and a piece of the message expected on
// standard error.
void TestDevtool::badInput_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    // A usable path for the rows whose fault lies elsewhere, so that a missing --out is not what
    // stops them.
    const QString out = QDir::temp().filePath(QStringLiteral("never-written.png"));
    QTest::newRow("unknown pose") << QStringList{"render-mascot", "--pose", "grumpy", "--out", out} << 2
                                  << "unknown pose";
    QTest::newRow("no out") << QStringList{"render-mascot", "--pose", "held"} << 2 << "usage:";
    QTest::newRow("bad blink") << QStringList{"render-mascot", "--pose", "held", "--blink", "x", "--out", out} << 2
                               << "--blink";
    QTest::newRow("unknown option") << QStringList{"render-mascot", "--colour", "red"} << 2 << "unknown option";
    // The arguments are in order here and only the writing fails, hence status 1 and not 2. No
    // folder can be made under /proc, even by root.
    QTest::newRow("unwritable out") << QStringList{"render-mascot", "--pose", "held", "--out", "/proc/none/x.png"}
                                    << 1 << "couldn't write";
    QTest::newRow("unknown sequence") << QStringList{"mascot-demo", "--play", "moonwalk"} << 2 << "unknown sequence";
    QTest::newRow("unknown stage") << QStringList{"notch-trace", "sideways"} << 2 << "unknown stage";
    QTest::newRow("unknown command") << QStringList{"juggle"} << 2 << "unknown command";
    QTest::newRow("the workspace's trace takes its script on standard input")
        << QStringList{"workspace-trace", "script.txt"} << 2 << "usage: pindle-devtool workspace-trace";
    QTest::newRow("nothing") << QStringList{} << 2 << "usage:";
}

void TestDevtool::badInput()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, message);
    const Run r = run(arguments);
    QCOMPARE(r.status, status);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
}

void TestDevtool::notchTrace()
{
    for (const char* stage : {"peek", "dispense", "rest"}) {
        const Run r = run({QStringLiteral("notch-trace"), QString::fromLatin1(stage)});
        QCOMPARE(r.status, 0);
        // The lengths stand on different lines, and [\s\S]* runs across line breaks where a plain
        // dot would stop.
        const QRegularExpression lengths(QStringLiteral(R"(mascot track \(([\d.]+) s\)[\s\S]*notch track \(([\d.]+) s\))"));
        const auto match = lengths.match(r.out);
        QVERIFY2(match.hasMatch(), qPrintable(r.out));
        // The captured digits are compared as text, so both lengths must also be printed alike:
        // 0.8 and 0.80 would differ.
        QCOMPARE(match.captured(1), match.captured(2)); // both tracks end together
    }
}

void TestDevtool::workspaceTrace_data()
{
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("printed"); // a piece of the last line printed, or of the error
    QTest::addColumn<int>("stripCells");  // shapes on the strip written, -1 for none

    // One second of waiting at a shape every tenth of a second makes the ten shapes expected. The
    // S stands for a path that is known only when the test runs.
    QTest::newRow("an alarm shakes and buzzes") << QByteArray("notice alarm 5\nwait 1\nprint\nstrip S\n") << 0
                                                << R"("buzzes":1,)" << 10;
    QTest::newRow("a click opens the workspace on its tab")
        << QByteArray("layout 200 32 1440 860\nclick\nwait 1\nkey ctrl+shift+bracketright\nwait 0.5\nprint\n")
        << 0 << R"("state":"expanded","status":null,"tab":"clipboard","unseen":[],"width":680})" << -1;
    // The first print may already have written to standard output, but with a status other than 0
    // the body looks at the error text alone.
    QTest::newRow("a line it can't follow") << QByteArray("print\nnotice sneeze\nprint\n") << 2
                                            << "can't follow \"notice sneeze\"" << -1;
    QTest::newRow("a key it does not know") << QByteArray("key ctrl+banana\n") << 2 << "can't follow" << -1;
}

void TestDevtool::workspaceTrace()
{
    QFETCH(QByteArray, script);
    QFETCH(int, status);
    QFETCH(QString, printed);
    QFETCH(int, stripCells);

    QTemporaryDir dir;
    const QString strip = dir.filePath(QStringLiteral("strip.png"));
    const QByteArray stripLine = "strip " + strip.toUtf8();
    // Changes the script in place; rows without a strip line pass through as they are.
    const Run r = run({QStringLiteral("workspace-trace")}, script.replace(QByteArray("strip S"), stripLine));
    QCOMPARE(r.status, status);
    // Trimming takes off the final line break, without which the last piece of the split would be
    // empty.
    const QString last = status == 0 ? r.out.trimmed().split('\n').last() : r.err;
    QVERIFY2(last.contains(printed), qPrintable(last));
    if (stripCells < 0)
        return;
    const QImage image(strip);
    QVERIFY(!image.isNull());
    // One black shape a tenth of a second, side by side (counted below
    // the notch's outline drawn over them).
    int shapes = 0;
    // Counts the steps from not black to black along one row of pixels, so a shape counts once
    // however wide it is: white, black, black, white, black makes two.
    bool inShape = false;
    for (int x = 0; x < image.width(); ++x) {
        // qRgb gives full opacity, so a transparent pixel does not match even if its colour is
        // black.
        const bool black = image.pixel(x, 16) == qRgb(0, 0, 0);
        shapes += black && !inShape;
        inShape = black;
    }
    QCOMPARE(shapes, stripCells);
}

// A core application is enough, as the windows belong to the child process and QImage needs no
// screen.
QTEST_GUILESS_MAIN(TestDevtool)

void TestDevtool::workspaceDemo_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("printed"); // a piece of the last line printed, or of the error

    QTest::newRow("the workspace opens on its tab and switches tabs")
        << QStringList{} << QByteArray("expand commands\nwait 0.8\nkey ctrl+shift+bracketright\nwait 0.6\nprint\nstrip S\n")
        << 0 << R"("state":"expanded","status":null,"tab":"clipboard")";
    QTest::newRow("at twice the size, without motion")
        << QStringList{"--scale", "2", "--reduce-motion"} << QByteArray("notice keepAwakeOff\nwait 0.5\nprint\n") << 0
        << R"("notice":"keepAwakeOff")";
    QTest::newRow("a line it can't follow") << QStringList{} << QByteArray("notice sneeze\n") << 2
                                            << "can't follow \"notice sneeze\"";
    // The script is empty because the option alone must stop the program.
    QTest::newRow("a scale it can't take") << QStringList{"--scale", "zero"} << QByteArray() << 2 << "--scale";
    QTest::newRow("an option it does not know") << QStringList{"--hot-keys"} << QByteArray() << 2
                                                << "usage: pindle-devtool workspace-demo";
}

void TestDevtool::workspaceDemo()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, script);
    QFETCH(int, status);
    QFETCH(QString, printed);
    // Serves as the child's home and holds the picture, and both go when the test ends.
    QTemporaryDir home;
    const QString shot = home.filePath(QStringLiteral("demo.png"));
    const QByteArray stripLine = "strip " + shot.toUtf8();
    const Run r = run(QStringList{QStringLiteral("workspace-demo")} + arguments,
                      script.replace(QByteArray("strip S"), stripLine), home.path());
    QCOMPARE(r.status, status);
    const QString last = status == 0 ? r.out.trimmed().split('\n').last() : r.err;
    QVERIFY2(last.contains(printed), qPrintable(last + r.err));
    // The replacement above kept the word, so this still tells the rows that write a picture from
    // those that don't.
    if (!script.contains("strip"))
        return;
    // The window, grey around the black workspace hanging from its top centre.
    const QImage image(shot);
    QCOMPARE(image.size(), QSize(900, 760));
    // A point near the lower left corner, away from the workspace.
    QCOMPARE(image.pixel(10, 700), qRgb(0x80, 0x80, 0x80));
    // Half of the width of 900, just under the top edge. The grey background would give 0x80 here,
    // so one channel is enough to tell them apart.
    QCOMPARE(qRed(image.pixel(450, 2)), 0);
}

#include "tst_devtool.moc"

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

private:
    struct Run
    {
        int status;
        QString out;
        QString err;
    };
    Run run(const QStringList& arguments)
    {
        const QString tool = QFileInfo(QStringLiteral(PINDLE_EXECUTABLE)).dir().filePath(QStringLiteral("pindle-devtool"));
        QProcess process;
        process.start(tool, arguments);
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
    QCOMPARE(image.size(), QSize(96, 200));
    QVERIFY(image.hasAlphaChannel());
    QCOMPARE(qAlpha(image.pixel(0, 0)), 0); // transparent around the mascot
    QVERIFY(qAlpha(image.pixel(47, 194)) > 0); // the bottom bend of the wire
}

void TestDevtool::badInput_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    const QString out = QDir::temp().filePath(QStringLiteral("never-written.png"));
    QTest::newRow("unknown pose") << QStringList{"render-mascot", "--pose", "grumpy", "--out", out} << 2
                                  << "unknown pose";
    QTest::newRow("no out") << QStringList{"render-mascot", "--pose", "held"} << 2 << "usage:";
    QTest::newRow("bad blink") << QStringList{"render-mascot", "--pose", "held", "--blink", "x", "--out", out} << 2
                               << "--blink";
    QTest::newRow("unknown option") << QStringList{"render-mascot", "--colour", "red"} << 2 << "unknown option";
    QTest::newRow("unwritable out") << QStringList{"render-mascot", "--pose", "held", "--out", "/proc/none/x.png"}
                                    << 1 << "couldn't write";
    QTest::newRow("unknown sequence") << QStringList{"mascot-demo", "--play", "moonwalk"} << 2 << "unknown sequence";
    QTest::newRow("unknown stage") << QStringList{"notch-trace", "sideways"} << 2 << "unknown stage";
    QTest::newRow("unknown command") << QStringList{"juggle"} << 2 << "unknown command";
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
        const QRegularExpression lengths(QStringLiteral(R"(mascot track \(([\d.]+) s\)[\s\S]*notch track \(([\d.]+) s\))"));
        const auto match = lengths.match(r.out);
        QVERIFY2(match.hasMatch(), qPrintable(r.out));
        QCOMPARE(match.captured(1), match.captured(2)); // both tracks end together
    }
}

QTEST_GUILESS_MAIN(TestDevtool)
#include "tst_devtool.moc"

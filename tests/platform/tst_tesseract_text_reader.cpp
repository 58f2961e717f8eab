// Reading text with Tesseract: the words of rendered interface text, lines
// joined by line feeds, the rows of a terminal and of a table in order,
// nothing from an empty picture, a read that gives up when asked to or when
// its time is up, the languages it asks for, and a program that quits while a
// read still runs.

#include "platform/tesseract_text_reader.h"

#include <QFile>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdlib>
#include <unistd.h>

using namespace pindle;

class TesseractTextReaderTest : public QObject
{
    Q_OBJECT

public:
    static void initMain();

private Q_SLOTS:
    void readsInterfaceText();
    void readsRowsInOrder_data();
    void readsRowsInOrder();
    void givesUp_data();
    void givesUp();
    void languages();
    void quittingDoesNotWaitForARead();
};

namespace {

QImage interfaceText()
{
    QImage image(420, 70, QImage::Format_RGB32);
    image.fill(QColor(245, 245, 245));
    {
        QPainter painter(&image);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(15);
        painter.setFont(font);
        painter.setPen(QColor(30, 30, 30));
        painter.drawText(10, 24, QStringLiteral("Open the settings window"));
        painter.drawText(10, 52, QStringLiteral("Save a copy of this document"));
    }
    return image;
}

// Monospaced rows whose words line up from row to row, as in a terminal.
QImage terminalRows(const QStringList& rows)
{
    QImage image(520, int(rows.size()) * 13 + 6, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setPixelSize(11);
    painter.setFont(font);
    painter.setPen(Qt::black);
    for (int row = 0; row < rows.size(); ++row)
        painter.drawText(2, 13 + row * 13, rows.at(row));
    return image;
}

// A table of ruled cells, one row of texts a line.
QImage ruledTable(const QStringList& rows)
{
    QImage image(420, int(rows.size()) * 22 + 10, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(13);
    painter.setFont(font);
    for (int row = 0; row < rows.size(); ++row) {
        const QStringList cells = rows.at(row).split(QLatin1Char(' '));
        painter.setPen(Qt::black);
        for (int column = 0; column < cells.size(); ++column)
            painter.drawText(QRect(10 + column * 135, 5 + row * 22, 120, 22), Qt::AlignVCenter | Qt::AlignLeft,
                             cells.at(column));
    }
    painter.setPen(QColor(180, 180, 190));
    const int bottom = 5 + int(rows.size()) * 22;
    for (int row = 0; row <= rows.size(); ++row)
        painter.drawLine(4, 5 + row * 22, 409, 5 + row * 22);
    for (int column = 0; column <= 3; ++column)
        painter.drawLine(4 + column * 135, 5, 4 + column * 135, bottom);
    return image;
}

} // namespace

void TesseractTextReaderTest::readsRowsInOrder_data()
{
    QTest::addColumn<QImage>("image");
    QTest::addColumn<QStringList>("rows");
    QStringList terminal;
    for (int row = 1; row <= 8; ++row)
        terminal << QStringLiteral("Line %1: the quick brown fox jumps over the lazy dog").arg(row);
    // The page layout read these as columns of words, or only as "Line".
    QTest::newRow("terminal") << terminalRows(terminal) << terminal;
    const QStringList table{"Name City Amount", "Alice Berlin 120.00", "Bruno Lisbon 157.17", "Carla Oslo 194.34",
                            "Dmitri Madrid 231.51"};
    QTest::newRow("ruled table") << ruledTable(table) << table;
}

void TesseractTextReaderTest::readsRowsInOrder()
{
    QFETCH(QImage, image);
    QFETCH(QStringList, rows);
    if (TesseractTextReader::dataFolder().isEmpty())
        QSKIP("The English language data is not installed.");
    const TesseractTextReader::Reading reading = TesseractTextReader::read(image);
    QCOMPARE(reading.text.split(QLatin1Char('\n')), rows);
}

void TesseractTextReaderTest::readsInterfaceText()
{
    if (TesseractTextReader::dataFolder().isEmpty())
        QSKIP("The English language data is not installed.");
    const QImage image = interfaceText();
    // The engine's start and the read, on a loaded machine running a
    // sanitizer build, may take longer than a user is given.
    const std::chrono::minutes patient{10};
    const TesseractTextReader::Reading reading = TesseractTextReader::read(image, patient);
    QVERIFY(!reading.engineUnavailable);
    QCOMPARE(reading.text, QString("Open the settings window\nSave a copy of this document"));

    QImage blank(200, 100, QImage::Format_RGB32);
    blank.fill(Qt::white);
    QCOMPARE(TesseractTextReader::read(blank, patient).text, QString());
    QCOMPARE(TesseractTextReader::read(QImage(), patient).text, QString());
}

void TesseractTextReaderTest::givesUp_data()
{
    QTest::addColumn<bool>("stopped");
    QTest::addColumn<int>("deadlineMs");
    QTest::addColumn<QString>("expected");
    // Time enough even for a loaded machine running a sanitizer build.
    QTest::newRow("let be") << false << 600000 << "Open the settings window\nSave a copy of this document";
    QTest::newRow("asked to stop") << true << 20000 << "";
    // What is left after handing the text back is no time at all.
    QTest::newRow("no time to read in") << false << 500 << "";
}

void TesseractTextReaderTest::givesUp()
{
    QFETCH(bool, stopped);
    QFETCH(int, deadlineMs);
    QFETCH(QString, expected);
    if (TesseractTextReader::dataFolder().isEmpty())
        QSKIP("The English language data is not installed.");
    const std::atomic_bool stop = stopped;
    const TesseractTextReader::Reading reading =
        TesseractTextReader::read(interfaceText(), std::chrono::milliseconds(deadlineMs), &stop);
    QVERIFY(!reading.engineUnavailable);
    QCOMPARE(reading.text, expected);
}

void TesseractTextReaderTest::languages()
{
    QTemporaryDir data;
    QCOMPARE(TesseractTextReader::languages(data.path(), "deu"), QString("eng"));
    QFile german(data.filePath("deu.traineddata"));
    QVERIFY(german.open(QIODevice::WriteOnly));
    german.close();
    QCOMPARE(TesseractTextReader::languages(data.path(), "deu"), QString("eng+deu"));
    QCOMPARE(TesseractTextReader::languages(data.path(), "eng"), QString("eng"));
    QCOMPARE(TesseractTextReader::languages(data.path(), "../deu"), QString("eng"));
}

namespace {
const char* const kQuitWhileReading = "PINDLE_TEST_QUIT_WHILE_READING";
}

// This program again, as the application that quits while a read is stuck
// where the engine cannot be stopped (finding the lines of a big picture).
void TesseractTextReaderTest::initMain()
{
    if (!qEnvironmentVariableIsSet(kQuitWhileReading))
        return;
    {
        int argc = 1;
        char name[] = "reader";
        char* argv[] = {name, nullptr};
        QCoreApplication application(argc, argv);
        std::atomic_bool started = false;
        TesseractTextReader::workers()([&started] {
            started = true;
            for (;;)
                ::pause();
        });
        while (!started)
            QThread::yieldCurrentThread();
    }
    std::exit(0);
}

void TesseractTextReaderTest::quittingDoesNotWaitForARead()
{
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kQuitWhileReading), QStringLiteral("1"));
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(program.waitForStarted());
    // Bounded only so that a program that never ends fails here, not by the
    // test's own time-out.
    QVERIFY2(program.waitForFinished(30'000), "the application waited for the stuck read");
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
}

QTEST_MAIN(TesseractTextReaderTest)
#include "tst_tesseract_text_reader.moc"

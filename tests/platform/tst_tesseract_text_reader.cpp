// Reading text with Tesseract: the words of rendered interface text, lines
// joined by line feeds, nothing from an empty picture, a read that gives up
// when asked to or when its time is up, and the languages it asks for.

#include "platform/tesseract_text_reader.h"

#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

using namespace pindle;

class TesseractTextReaderTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readsInterfaceText();
    void givesUp_data();
    void givesUp();
    void languages();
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

} // namespace

void TesseractTextReaderTest::readsInterfaceText()
{
    if (TesseractTextReader::dataFolder().isEmpty())
        QSKIP("The English language data is not installed.");
    const QImage image = interfaceText();
    const TesseractTextReader::Reading reading = TesseractTextReader::read(image);
    QVERIFY(!reading.engineUnavailable);
    QCOMPARE(reading.text, QString("Open the settings window\nSave a copy of this document"));

    QImage blank(200, 100, QImage::Format_RGB32);
    blank.fill(Qt::white);
    QCOMPARE(TesseractTextReader::read(blank).text, QString());
    QCOMPARE(TesseractTextReader::read(QImage()).text, QString());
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

QTEST_MAIN(TesseractTextReaderTest)
#include "tst_tesseract_text_reader.moc"

/*
 * Paints synthetic pictures with QPainter and returns the words put into them. Each picture maker
 * seeds its own generator with a fixed number and passes it by reference to the text drawer, which
 * picks from one shared word list and returns the words in drawing order. Every random draw moves
 * that generator on, so adding, removing or reordering draws changes all the words painted
 * afterwards. Text painting needs a running QGuiApplication.
 */
#pragma once

// A busy desktop picture for the screenshot benchmarks: windows with
// interface text at 13–16 pixels, toolbars, gradients and photos-like noise,
// with the words it shows.

#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QStringList>

namespace pindle::bench {

inline const QStringList& busyWords()
{
    // The space that ends each row of the literal keeps its last word apart from the first word of
    // the next row.
    static const QStringList words = QStringLiteral(
        "file edit view history bookmarks tools help settings account project window terminal search "
        "clipboard screenshot preferences network display keyboard pointer desktop folder document "
        "picture music video download upload server status report message calendar contacts notes "
        "build release version update install remove select copy paste delete rename open close save")
                                         .split(QLatin1Char(' '));
    return words;
}

// Draws lines of words in `area`; answers the words drawn.
inline QStringList drawTextLines(QPainter& p, const QRect& area, QRandomGenerator& random, int pixelSize)
{
    QStringList drawn;
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(pixelSize);
    p.setFont(font);
    p.setPen(QColor(30, 30, 36));
    const int lineHeight = pixelSize + 8;
    // y is a baseline. A 150 pixel band at size 13 steps by 21 and gets six lines, at 21 to 126
    // below its top.
    for (int y = area.top() + lineHeight; y < area.bottom() - 4; y += lineHeight) {
        QString line;
        while (true) {
            const QString word = busyWords().at(random.bounded(int(busyWords().size())));
            const QString next = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
            // The 24 pixels are a margin of 12 on each side. The word that doesn't fit is dropped,
            // not carried to the next line, so it must not be reported as drawn.
            if (QFontMetrics(font).horizontalAdvance(next) > area.width() - 24)
                break;
            line = next;
        }
        p.drawText(area.left() + 12, y, line);
        drawn << line.split(QLatin1Char(' '));
    }
    return drawn;
}

inline QImage busyScreen(QSize size, QStringList* words = nullptr, bool photo = true)
{
    // With photo off the noise takes no draws, so the windows then show other words than with it
    // on. The noise needs a picture at least 400 wide and 300 high.
    QRandomGenerator random(7);
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient sky(0, 0, size.width(), size.height());
    sky.setColorAt(0, QColor(40, 70, 120));
    sky.setColorAt(1, QColor(150, 80, 60));
    p.fillRect(image.rect(), sky);
    // Photo-like noise in one corner.
    for (int y = size.height() - 300; photo && y < size.height(); ++y)
        for (int x = 0; x < 400; ++x)
            image.setPixel(x, y, qRgb(random.bounded(256), random.bounded(200), random.bounded(120)));
    const QList<QRect> windows{{60, 40, 900, 620}, {1000, 120, 860, 520}, {480, 520, 980, 520}};
    QStringList all;
    int size13to16 = 13;
    for (const QRect& w : windows) {
        p.fillRect(w.adjusted(4, 4, 4, 4), QColor(0, 0, 0, 60));
        p.fillRect(w, QColor(246, 246, 248));
        p.fillRect(QRect(w.left(), w.top(), w.width(), 32), QColor(225, 225, 230));
        for (int i = 0; i < 12; ++i)
            p.fillRect(QRect(w.left() + 10 + i * 30, w.top() + 8, 18, 16), QColor::fromHsv(i * 30, 120, 200));
        all << drawTextLines(p, w.adjusted(0, 40, 0, 0), random, size13to16);
        // The three windows get sizes 13, 14 and 15; a fourth would get 16 and a fifth 13 again.
        size13to16 = size13to16 == 16 ? 13 : size13to16 + 1;
    }
    // The list also holds words of the first two windows that the third one, painted last, covers.
    if (words)
        *words = all;
    return image;
}

// A light 1000 × 600 panel of 13–16 pixel interface text.
inline QImage textPanel(QStringList* words)
{
    QRandomGenerator random(11);
    QImage image(1000, 600, QImage::Format_RGB32);
    image.fill(QColor(248, 248, 250));
    QPainter p(&image);
    QStringList all;
    const int sizes[] = {13, 14, 15, 16};
    for (int band = 0; band < 4; ++band)
        all << drawTextLines(p, QRect(0, band * 150, 1000, 150), random, sizes[band]);
    if (words)
        *words = all;
    return image;
}

} // namespace pindle::bench

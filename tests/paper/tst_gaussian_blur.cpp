// The blur that shadows, glows, the mascot and materialising content share,
// against a plain two-pass Gaussian worked out in doubles.

#include "paper/gaussian_blur.h"

#include <QImage>
#include <QRandomGenerator>
#include <QtTest>

#include <cmath>
#include <vector>

using namespace pindle;

namespace {

// Each channel convolved along the rows, then across them, with pixels
// beyond the edges transparent, rounded to bytes after each pass.
QImage reference(const QImage& image, qreal radius, qreal ratio)
{
    // The width comes from the blur's own conversion, so this test checks the shape of the blur,
    // not how a radius becomes a sigma.
    const double sigma = GaussianBlur::sigmaForRadius(radius) * ratio;
    // Beyond three sigmas the weights are almost nothing. A sigma of 2 gives a reach of 6, so 13
    // pixels are summed.
    const int reach = std::max(1, int(std::ceil(3 * sigma)));
    // The curve is symmetric, so only the centre and one side are stored: 7 weights for a reach of
    // 6.
    std::vector<double> weights(size_t(reach) + 1);
    double sum = 0;
    for (int i = 0; i <= reach; ++i) {
        weights[size_t(i)] = std::exp(-(i * i) / (2 * sigma * sigma));
        // Each weight but the centre is used on both sides and so counts twice. Dividing by the
        // sum then keeps an even area at its value.
        sum += i == 0 ? weights[0] : 2 * weights[size_t(i)];
    }
    for (double& w : weights)
        w /= sum;
    const int channels = image.format() == QImage::Format_Alpha8 ? 1 : 4;
    const auto pass = [&](const QImage& in, bool alongRows) {
        // Results go into a copy, since every pixel must read neighbours that this pass has not
        // yet changed.
        QImage out = in.copy();
        for (int y = 0; y < in.height(); ++y)
            for (int x = 0; x < in.width(); ++x)
                for (int c = 0; c < channels; ++c) {
                    double value = 0;
                    for (int j = -reach; j <= reach; ++j) {
                        const int sx = alongRows ? x + j : x;
                        const int sy = alongRows ? y : y + j;
                        // Pixels outside add nothing and the weights are not scaled up to make up
                        // for them, so the image fades towards its edges.
                        if (sx >= 0 && sy >= 0 && sx < in.width() && sy < in.height())
                            value += weights[size_t(std::abs(j))] * in.constScanLine(sy)[sx * channels + c];
                    }
                    out.scanLine(y)[x * channels + c] = uchar(std::min(255.0, std::round(value)));
                }
        return out;
    };
    return pass(pass(image, true), false);
}

QImage noise(QSize size, QImage::Format format)
{
    QImage image(size, format);
    // A fixed seed gives the same picture on each run, so a failure can be repeated.
    QRandomGenerator random(7);
    for (int y = 0; y < size.height(); ++y) {
        uchar* row = image.scanLine(y);
        for (int x = 0; x < size.width(); ++x) {
            if (format == QImage::Format_Alpha8) {
                row[x] = uchar(random.bounded(256));
                continue;
            }
            const int alpha = random.bounded(256);
            // Random colours may exceed their alpha, which is not valid in this format.
            // Premultiplying brings them down to it, the rule the test checks again after the
            // blur.
            reinterpret_cast<QRgb*>(row)[x] = qPremultiply(
                qRgba(random.bounded(256), random.bounded(256), random.bounded(256), alpha));
        }
    }
    return image;
}

} // namespace

class GaussianBlurTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void matchesAPlainGaussian_data();
    void matchesAPlainGaussian();
};

void GaussianBlurTest::matchesAPlainGaussian_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QImage::Format>("format");
    QTest::addColumn<qreal>("radius");
    QTest::addColumn<qreal>("ratio");
    const auto argb = QImage::Format_ARGB32_Premultiplied;
    const auto alpha = QImage::Format_Alpha8;
    QTest::newRow("colour, a materialising step") << QSize(96, 40) << argb << 2.33 << 1.0;
    QTest::newRow("colour, a strong blur at 2x") << QSize(70, 50) << argb << 6.0 << 2.0;
    // With three rows, the pass across them reaches past the top and bottom edges at once.
    QTest::newRow("colour, fewer rows than the blur reaches") << QSize(40, 3) << argb << 9.0 << 1.0;
    QTest::newRow("colour, one row") << QSize(33, 1) << argb << 4.0 << 1.0;
    QTest::newRow("shape, a shadow") << QSize(120, 90) << alpha << 12.0 << 1.0;
    QTest::newRow("shape, one column") << QSize(1, 64) << alpha << 5.0 << 1.25;
    QTest::newRow("shape, an odd width past a vector's lanes") << QSize(37, 19) << alpha << 1.5 << 1.0;
}

void GaussianBlurTest::matchesAPlainGaussian()
{
    QFETCH(QSize, size);
    QFETCH(QImage::Format, format);
    QFETCH(qreal, radius);
    QFETCH(qreal, ratio);
    const QImage before = noise(size, format);
    // The two share pixels until blur() writes, which gives blurred its own copy and leaves before
    // intact for the reference.
    QImage blurred = before;
    GaussianBlur::blur(blurred, radius, ratio);
    const QImage expected = reference(before, radius, ratio);
    const int channels = format == QImage::Format_Alpha8 ? 1 : 4;
    int worst = 0;
    for (int y = 0; y < size.height(); ++y) {
        const uchar* a = blurred.constScanLine(y);
        const uchar* b = expected.constScanLine(y);
        // Counts only bytes that hold pixels. Scan lines are padded to four bytes, so a row of 37
        // takes 40, and the last three have no set value.
        for (int x = 0; x < size.width() * channels; ++x)
            worst = std::max(worst, std::abs(int(a[x]) - int(b[x])));
    }
    // Fixed-point weights and the rounding between the passes: a step at most.
    QVERIFY2(worst <= 2, qPrintable(QString::number(worst)));
    // Channels are rounded one by one, which could lift a colour above its alpha by a step. Such a
    // pixel is invalid when premultiplied and can come out too bright when drawn.
    if (format == QImage::Format_ARGB32_Premultiplied)
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x) {
                const QRgb p = reinterpret_cast<const QRgb*>(blurred.constScanLine(y))[x];
                QVERIFY(qRed(p) <= qAlpha(p) && qGreen(p) <= qAlpha(p) && qBlue(p) <= qAlpha(p));
            }
}

QTEST_MAIN(GaussianBlurTest)
#include "tst_gaussian_blur.moc"

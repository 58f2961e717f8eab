#include "paper/gaussian_blur.h"

// The blur runs on every frame of the mascot: let the compiler use wide
// registers for its loops whatever the build type.
#pragma GCC optimize("O3")

#include <QColor>
#include <QImage>

#include <algorithm>
#include <cmath>
#include <vector>

#if defined(__x86_64__) && defined(__GNUC__)
#define PINDLE_WIDE_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define PINDLE_WIDE_CLONES
#endif

namespace pindle::GaussianBlur {

namespace {

// Fixed-point weights (16 bits) of a normalised Gaussian, from the centre out.
std::vector<quint32> kernel(qreal sigma)
{
    const int reach = std::max(1, int(std::ceil(3 * sigma)));
    std::vector<double> weights(size_t(reach) + 1);
    double sum = 0;
    for (int i = 0; i <= reach; ++i) {
        weights[size_t(i)] = std::exp(-(i * i) / (2 * sigma * sigma));
        sum += i == 0 ? weights[0] : 2 * weights[size_t(i)];
    }
    std::vector<quint32> fixed(weights.size());
    for (size_t i = 0; i < weights.size(); ++i)
        fixed[i] = quint32(std::lround(weights[i] / sum * 65536));
    return fixed;
}

// Blurs rows of bytes in place: `rowBytes` bytes per row (`channels`
// interleaved channels per pixel), `rows` rows `stride` bytes apart. Both
// passes run along contiguous memory, one tap at a time, so that the
// compiler can use wide registers. On x86-64 it is built twice, and the
// processor's own picks one when the program loads: the baseline has no
// 32-bit vector multiply, which AVX2 does eight at a time (a materialising
// step at 2× blurs in half the time).
PINDLE_WIDE_CLONES void blurPlanes(uchar* data, int rowBytes, int rows, qsizetype stride, int channels, const std::vector<quint32>& k)
{
    const int reach = int(k.size()) - 1;
    const int pad = reach * channels;
    std::vector<quint32> sums(static_cast<size_t>(rowBytes));
    std::vector<uchar> padded(static_cast<size_t>(rowBytes + 2 * pad), 0);

    // Along each row.
    for (int y = 0; y < rows; ++y) {
        uchar* row = data + y * stride;
        std::copy(row, row + rowBytes, padded.begin() + pad);
        const uchar* __restrict in = padded.data() + pad;
        quint32* __restrict out = sums.data();
        const quint32 w0 = k[0];
        for (int x = 0; x < rowBytes; ++x)
            out[x] = w0 * in[x];
        for (int j = 1; j <= reach; ++j) {
            const quint32 w = k[size_t(j)];
            const int d = j * channels;
            for (int x = 0; x < rowBytes; ++x)
                out[x] += w * (quint32(in[x - d]) + quint32(in[x + d]));
        }
        for (int x = 0; x < rowBytes; ++x)
            row[x] = uchar(std::min<quint32>(255, (out[x] + 32768) >> 16));
    }

    // Across the rows: each output row from its neighbours above and below,
    // as they were before this pass. Rows are written top to bottom, so
    // those below are still untouched; only the `reach` rows above are kept
    // aside, in a ring: a copy of the whole image is fresh memory each
    // call, which the system hands over page by page.
    const int ring = std::max(1, std::min(reach, rows));
    std::vector<uchar> above(static_cast<size_t>(rowBytes) * size_t(ring));
    const auto original = [&](int y) -> const uchar* {
        return y < 0 ? nullptr : above.data() + ptrdiff_t(y % ring) * rowBytes;
    };
    for (int y = 0; y < rows; ++y) {
        quint32* __restrict out = sums.data();
        uchar* __restrict row = data + y * stride;
        const quint32 w0 = k[0];
        for (int x = 0; x < rowBytes; ++x)
            out[x] = w0 * row[x];
        for (int j = 1; j <= reach; ++j) {
            const quint32 w = k[size_t(j)];
            const uchar* __restrict up = original(y - j);
            const uchar* __restrict down = y + j < rows ? data + (y + j) * stride : nullptr;
            if (up)
                for (int x = 0; x < rowBytes; ++x)
                    out[x] += w * up[x];
            if (down)
                for (int x = 0; x < rowBytes; ++x)
                    out[x] += w * down[x];
        }
        // This row as it was, for the rows below that reach up to it.
        std::copy(row, row + rowBytes, above.begin() + ptrdiff_t(y % ring) * rowBytes);
        for (int x = 0; x < rowBytes; ++x)
            row[x] = uchar(std::min<quint32>(255, (out[x] + 32768) >> 16));
    }
}

} // namespace

void blur(QImage& image, qreal radius, qreal devicePixelRatio)
{
    const qreal sigma = sigmaForRadius(radius) * devicePixelRatio;
    if (!isVisible(radius, devicePixelRatio) || image.isNull())
        return;
    const std::vector<quint32> k = kernel(std::min<qreal>(sigma, 200));
    if (image.format() != QImage::Format_Alpha8 && image.format() != QImage::Format_ARGB32_Premultiplied)
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // The same weights on every channel keep premultiplied colours within
    // their alpha.
    const int channels = image.format() == QImage::Format_Alpha8 ? 1 : 4;
    blurPlanes(image.bits(), image.width() * channels, image.height(), image.bytesPerLine(), channels, k);
}

QImage tinted(const QImage& alpha, const QColor& color)
{
    QImage out(alpha.size(), QImage::Format_ARGB32_Premultiplied);
    out.setDevicePixelRatio(alpha.devicePixelRatio());
    const QRgb premultiplied = qPremultiply(color.rgba());
    // The colour at each of the 256 coverages.
    quint32 table[256];
    for (quint32 a = 0; a < 256; ++a) {
        const auto scale = [a](int c) {
            const quint32 v = quint32(c) * a + 128;
            return (v + (v >> 8)) >> 8;
        };
        table[a] = (scale(qAlpha(premultiplied)) << 24) | (scale(qRed(premultiplied)) << 16)
                   | (scale(qGreen(premultiplied)) << 8) | scale(qBlue(premultiplied));
    }
    const int width = alpha.width();
    const qsizetype inStride = alpha.bytesPerLine();
    const qsizetype outStride = out.bytesPerLine() / 4;
    const uchar* in = alpha.constBits();
    auto* pixels = reinterpret_cast<quint32*>(out.bits());
    for (int y = 0; y < alpha.height(); ++y) {
        const uchar* __restrict source = in + y * inStride;
        quint32* __restrict row = pixels + y * outStride;
        for (int x = 0; x < width; ++x)
            row[x] = table[source[x]];
    }
    return out;
}

} // namespace pindle::GaussianBlur

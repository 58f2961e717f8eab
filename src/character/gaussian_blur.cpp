/*
 * Blurs an image in place by running the same one-dimensional kernel along the rows and then along
 * the columns, which equals a two-dimensional Gaussian at far less cost. The radius becomes a
 * standard deviation in pixels, the kernel is built once from it as integers, and both passes
 * share it. Only the stride arguments tell a row pass from a column pass.
 */
#include "character/gaussian_blur.h"

#include <QImage>

#include <algorithm>
#include <cmath>
#include <vector>

namespace pindle::GaussianBlur {

namespace {

// Fixed-point weights (16 bits) of a normalised Gaussian, from the centre out.
std::vector<int> kernel(qreal sigma)
{
    const int reach = std::max(1, int(std::ceil(3 * sigma)));
    std::vector<double> weights(size_t(reach) + 1);
    double sum = 0;
    for (int i = 0; i <= reach; ++i) {
        weights[size_t(i)] = std::exp(-(i * i) / (2 * sigma * sigma));
        // Only one side is stored, so each weight but the centre counts twice in the sum.
        sum += i == 0 ? weights[0] : 2 * weights[size_t(i)];
    }
    std::vector<int> fixed(weights.size());
    // 65536 stands for 1. With sigma 1 the reach is 3, the sum about 2.506 and the centre weight
    // 26152.
    for (size_t i = 0; i < weights.size(); ++i)
        fixed[i] = int(std::lround(weights[i] / sum * 65536));
    return fixed;
}

// One pass along lines of `count` pixels, `stride` apart (in pixels), for
// `lines` lines whose starts are `lineStride` apart.
void pass(quint32* pixels, int count, int stride, int lines, int lineStride, const std::vector<int>& k)
{
    const int reach = int(k.size()) - 1;
    // Results overwrite the pixels, so the sums must read from an untouched copy of the line.
    std::vector<quint32> line(static_cast<size_t>(count));
    for (int l = 0; l < lines; ++l) {
        quint32* start = pixels + ptrdiff_t(l) * lineStride;
        int first = count;
        int last = -1;
        for (int i = 0; i < count; ++i) {
            const quint32 p = start[ptrdiff_t(i) * stride];
            line[size_t(i)] = p;
            if (p) {
                first = std::min(first, i);
                last = i;
            }
        }
        if (last < 0)
            continue; // nothing drawn on this line
        // Pixels farther than the reach from anything drawn are already zero and stay so.
        const int from = std::max(0, first - reach);
        const int to = std::min(count - 1, last + reach);
        for (int i = from; i <= to; ++i) {
            quint32 a = 0, r = 0, g = 0, b = 0;
            const int lo = std::max(first, i - reach);
            const int hi = std::min(last, i + reach);
            for (int j = lo; j <= hi; ++j) {
                const quint32 p = line[size_t(j)];
                if (!p)
                    continue;
                const quint32 w = quint32(k[size_t(std::abs(j - i))]);
                a += (p >> 24) * w;
                r += ((p >> 16) & 0xff) * w;
                g += ((p >> 8) & 0xff) * w;
                b += (p & 0xff) * w;
            }
            // Adding 32768, half of 65536, rounds to nearest; the cap keeps rounded weights from
            // carrying a channel past its byte.
            const auto channel = [](quint32 v) { return std::min<quint32>(255, (v + 32768) >> 16); };
            const quint32 alpha = channel(a);
            // Premultiplied: no colour may exceed its alpha.
            start[ptrdiff_t(i) * stride] = (alpha << 24) | (std::min(alpha, channel(r)) << 16)
                                           | (std::min(alpha, channel(g)) << 8) | std::min(alpha, channel(b));
        }
    }
}

} // namespace

void blur(QImage& image, qreal radius, qreal devicePixelRatio)
{
    const qreal sigma = sigmaForRadius(radius) * devicePixelRatio;
    if (!(sigma >= 0.2) || image.isNull())
        return; // below a fifth of a pixel a blur shows nothing
    if (image.format() != QImage::Format_ARGB32_Premultiplied)
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // The cap bounds the kernel to a reach of 600 pixels.
    const std::vector<int> k = kernel(std::min<qreal>(sigma, 200));
    auto* pixels = reinterpret_cast<quint32*>(image.bits());
    const int width = image.width();
    const int height = image.height();
    // Taken from the bytes per line, not the width, as rows may be padded.
    const int rowStride = int(image.bytesPerLine() / 4);
    pass(pixels, width, 1, height, rowStride, k);
    pass(pixels, height, rowStride, width, 1, k);
}

} // namespace pindle::GaussianBlur

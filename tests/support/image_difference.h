#pragma once

#include <QImage>

#include <algorithm>
#include <cstdlib>

namespace pindle::testing {

// The largest difference of any channel at any pixel of two images of the
// same size (0 … 255), or 256 when their sizes differ.
inline int largestChannelDifference(const QImage& first, const QImage& second)
{
    if (first.size() != second.size())
        return 256;
    const QImage a = first.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage b = second.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* p = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* q = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x)
            largest = std::max({largest, std::abs(qRed(p[x]) - qRed(q[x])), std::abs(qGreen(p[x]) - qGreen(q[x])),
                                std::abs(qBlue(p[x]) - qBlue(q[x])), std::abs(qAlpha(p[x]) - qAlpha(q[x]))});
    }
    return largest;
}

} // namespace pindle::testing

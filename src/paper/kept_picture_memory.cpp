/*
 * Hands out a picture that borrows the pixels of a larger kept one, so that repeated drawing
 * reuses the same memory.
 */
#include "paper/kept_picture_memory.h"

namespace pindle {

QImage pictureInKeptMemory(QImage& memory, QSize pixels, QSize grownTo)
{
    constexpr QImage::Format format = QImage::Format_ARGB32_Premultiplied;
    if (memory.width() < pixels.width() || memory.height() < pixels.height())
        memory = QImage(pixels.expandedTo(grownTo.isValid() ? grownTo : memory.size()), format);
    if (memory.isNull())
        return {};
    // The result uses the kept image's row stride and owns no pixels: it is valid only while
    // `memory` is neither replaced nor destroyed, and it still shows earlier drawing until filled.
    return QImage(memory.bits(), pixels.width(), pixels.height(), memory.bytesPerLine(), format);
}

} // namespace pindle

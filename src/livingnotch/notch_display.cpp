#include "livingnotch/notch_display.h"

#include "system/display_layout.h"

namespace pindle {

QList<NotchDisplay> NotchDisplay::currentDisplays()
{
    return displays(DisplayLayout::current());
}

QList<NotchDisplay> NotchDisplay::displays(const DisplayLayout& layout)
{
    QList<NotchDisplay> result;
    for (qsizetype i = 0; i < layout.screens().size(); ++i) {
        const NotchGeometry notch = layout.notchGeometry(i);
        result.append({layout.identifier(i), layout.name(i), layout.frame(i), layout.visibleFrame(i),
                       layout.screens().at(i).scale, layout.isBuiltIn(i),
                       notch.isHardwareNotch ? std::optional<DesktopRect>(notch.rect) : std::nullopt,
                       layout.mirrors(i), layout.hasMenuBar(i)});
    }
    return result;
}

} // namespace pindle

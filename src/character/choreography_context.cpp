/*
 * Fills in a choreography context, sampling the reduce-motion setting once, so a later change
 * shows only in a newly made context.
 */
#include "character/choreography_context.h"

#include "platform/reduce_motion.h"

namespace pindle {

ChoreographyContext ChoreographyContext::current(const ChoreographyGeometry& geometry, double paperSpan)
{
    ChoreographyContext context;
    context.geometry = geometry;
    context.reduceMotion = ReduceMotion::shared().isOn();
    context.paperSpan = paperSpan;
    return context;
}

} // namespace pindle

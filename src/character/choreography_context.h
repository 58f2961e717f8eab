#pragma once

#include "character/choreography_timing.h"
#include "character/vector2.h"

namespace pindle {

// Where home and the notch are, in points with y downward. A record made with
// no arguments describes no known display.
struct ChoreographyGeometry
{
    double topInset = 32;   // the notch's height, or the top panel's on a display without one
    bool hasNotch = false;
    double restDepth = 90;  // depth of home below the display's top edge: topInset + 58
    Vector2 homeOffset;     // home minus the mascot's current placement point
    double sleepScale = 0.7;

    // The offset at which the mascot sleeps: inside the notch, or 60 points
    // above the top edge of a display without one.
    double notchY() const { return (hasNotch ? topInset / 2 - 4 : -60) - restDepth + homeOffset.y; }

    friend bool operator==(const ChoreographyGeometry&, const ChoreographyGeometry&) = default;
};

// Amounts of the living-notch sequences.
struct NotchPeekAmounts
{
    double peekRotation = -100;
    double peekInset = 20;
    double emergeFraction = 0.55;
    double curiousShift = 8;
    double curiousLeanAngle = -6;
    double curiousTiltAngle = 12;
    double delightHop = 5;
    double delightStep = 6;
    double delightBounce = 0.45;
    double reserve1 = 120; // not read by the sequences
    double reserve2 = 36;

    friend bool operator==(const NotchPeekAmounts&, const NotchPeekAmounts&) = default;
};

// Pose amounts of the companion's sequences.
struct ChoreographyAmounts
{
    double braceStretch = 0.94;
    double impactStretch = 0.84;
    double impactShift = 4;
    double recoverBounce = 0.5;
    double celebrateTilt = 6;
    double reachTilt = 7;
    double reachBend = 0.45;
    double strainLift = 4;
    double presentRise = 3;
    double sleepyEyes = 0.45;
    double drowsyBend = 0.3;

    friend bool operator==(const ChoreographyAmounts&, const ChoreographyAmounts&) = default;
};

// What the companion and the living notch hand to every sequence they build.
// `reduceMotion` is read from the desktop when the context is made.
struct ChoreographyContext
{
    ChoreographyGeometry geometry;
    ChoreographyTiming timing = ChoreographyTiming::standard();
    IdleAnimationTiming idleTiming = IdleAnimationTiming::standard();
    bool reduceMotion = false;
    NotchPeekAmounts notchAmounts;
    double paperSpan = 185;
    ChoreographyAmounts amounts;

    // The context for a display's geometry with the standard tables and the
    // desktop's reduce-motion setting as it is now.
    static ChoreographyContext current(const ChoreographyGeometry& geometry, double paperSpan = 185);
};

} // namespace pindle

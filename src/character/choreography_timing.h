#pragma once

namespace pindle {

// Every duration of the mascot's choreography, in seconds, by name, so that
// the sequences hold no literal durations of their own; `travelSpeed` is in
// points per second. A record made with no arguments holds the standard
// values.
struct ChoreographyTiming
{
    double stirring = 0.28;
    double emerging = 0.34;
    double dropping = 0.2;
    double oblivious = 0.12;
    double startled = 0.16;
    double recovering = 0.36;
    double yawning = 0.46;
    double settling = 0.28;
    double catching = 0.4;
    double sleepNotice = 0.18;
    double sleepPrepare = 0.14;
    double approach = 0.26;
    double enter = 0.24;
    double noticing = 0.14;
    double reaching = 0.18;
    double unfolding = 0.32;
    double folding = 0.2;
    double stowing = 0.22;
    double reducedMotionFade = 0.2;
    double idleHold = 2;
    double glance = 0.22;
    double glanceHold = 0.45;
    double surprise = 0.16;
    double surpriseHold = 0.45;
    double yawnHold = 0.25;
    double travelNotice = 0.16;
    double travelPrepare = 0.1;
    double travelMinimum = 0.28;
    double travelMaximum = 0.7;
    double travelArrive = 0.3;
    double grab = 0.14;
    double carry = 0.2;
    double carrySway = 0.35;
    double dropLand = 0.1;
    double dropSettle = 0.4;
    double clipboardGlance = 0.1;
    double clipboardPrepare = 0.08;
    double clipboardUnfold = 0.3;
    double clipboardSettle = 0.16;
    double clipboardCollapse = 0.24;
    double clipboardAppear = 0.2;
    double clipboardVanish = 0.18;
    double reactionBeat = 0.12;
    double reactionRelease = 0.18;
    double screenshotNotice = 0.14;
    double screenshotPresent = 0.26;
    double screenshotAcknowledge = 0.16;
    double curiousNotice = 0.34;
    double curiousEyes = 0.22;
    double curiousLean = 0.3;
    double curiousTilt = 0.28;
    double curiousSurprise = 0.12;
    double curiousDelight = 0.3;
    double curiousSettle = 0.24;
    double curiousGlance = 0.16;
    double curiousSlip = 0.26;
    double curiousClose = 0.24;
    double curiousHold = 0.6;
    double catchTrack = 0.14;
    double catchBrace = 0.12;
    double catchImpact = 0.07;
    double catchRecover = 0.3;
    double catchWiggle = 0.1;
    double catchPresent = 0.26;
    double catchAcknowledge = 0.18;
    double deliveryNotice = 0.06;
    double deliveryTurn = 0.08;
    double deliveryReach = 0.18;
    double deliveryEmerge = 0.32;
    double deliveryStrain = 0.14;
    double deliveryRecover = 0.26;
    double deliverySettle = 0.2;
    double sleepyGlance = 0.16;
    double sleepyYawn = 0.28;
    double sleepyApproach = 0.24;
    double sleepySlip = 0.22;
    double packHold = 0.5;
    double travelSpeed = 1400;

    // The one shared table.
    static const ChoreographyTiming& standard();

    // How long a move over `distance` points takes: distance ÷ speed, raised
    // to the minimum, then lowered to the maximum.
    double travelTime(double distance) const;

    friend bool operator==(const ChoreographyTiming& a, const ChoreographyTiming& b);
};

// The idle blink and the gaze smoothing.
struct IdleAnimationTiming
{
    double blinkIntervalMin = 2.5; // the next blink is drawn uniformly from this range
    double blinkIntervalMax = 5.5;
    double blinkClose = 0.06;
    double blinkHold = 0.05;
    double blinkOpen = 0.1;
    double gazeSmoothing = 0.18; // time constant of the eyes following the pointer

    static const IdleAnimationTiming& standard();

    friend bool operator==(const IdleAnimationTiming&, const IdleAnimationTiming&) = default;
};

} // namespace pindle

#pragma once

#include "character/vector2.h"

#include <optional>

namespace pindle {

// Every channel of the mascot's body and face at one instant: 17 numbers.
// A pose made with no arguments is the neutral pose.
struct CharacterPose
{
    Vector2 offset;            // points, x right, y down
    double rotation = 0;       // degrees, clockwise on screen
    double scale = 1;
    double stretch = 1;        // above 1 taller and thinner
    double bend = 0;
    double eyeOpenness = 1;
    double eyeSize = 1;
    double pupilSize = 1;
    Vector2 gaze;
    double browRaise = 0;
    double browTilt = 0;       // degrees, positive raises the inner ends
    double mouthOpen = 0;
    double opacity = 1;
    double pointerTracking = 1;
    double blink = 0;

    // Exact, channel by channel: a pose holding a NaN equals nothing, itself
    // included, so a broken pose is always published.
    friend bool operator==(const CharacterPose& a, const CharacterPose& b);
    friend bool operator!=(const CharacterPose& a, const CharacterPose& b) { return !(a == b); }

    // The pose at `fraction` of the way to `target`; the offset follows the
    // quadratic Bézier through `arc` when one is given. Nothing is clamped, so
    // springs overshoot by extrapolating.
    CharacterPose blend(const CharacterPose& target, std::optional<Vector2> arc, double fraction) const;

    // A copy with the body reset to neutral (offset, rotation, scale, stretch,
    // bend) and/or mirrored left to right (offset x, rotation, bend, gaze x);
    // the reset comes first.
    CharacterPose adjusted(bool resetBody, bool mirrored) const;

    static const CharacterPose& startled();
    static const CharacterPose& yawning();
    static const CharacterPose& presenting();
    static const CharacterPose& held();
};

// The lean added to the mascot while it is carried.
struct CarrySway
{
    double rotation = 0;
    double bend = 0;
    Vector2 look;

    friend bool operator==(const CarrySway& a, const CarrySway& b)
    {
        return a.rotation == b.rotation && a.bend == b.bend && a.look == b.look;
    }
    friend bool operator!=(const CarrySway& a, const CarrySway& b) { return !(a == b); }

    bool isZero() const { return rotation == 0 && bend == 0 && look.x == 0 && look.y == 0; }

    // The lean that a carry velocity (points per second) asks for.
    static CarrySway target(Vector2 velocity);
    // Moves toward the target of `velocity` (about 95 % of the way in 0.12 s),
    // and settles to zero once the target is zero and the lean is tiny.
    void update(Vector2 velocity, double dt);
};

} // namespace pindle

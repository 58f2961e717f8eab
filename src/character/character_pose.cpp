/*
 * Does the arithmetic on poses: comparing them, moving from one to another, resetting or mirroring
 * them, and supplying four fixed expressions. It also turns the speed of a carry into a lean that
 * follows with a short lag. Pose functions return a new value and leave their inputs alone, while
 * the lean keeps its state between updates and so has to be fed the time passed since the last
 * one.
 */
#include "character/character_pose.h"

#include <algorithm>
#include <cmath>

namespace pindle {

bool operator==(const CharacterPose& a, const CharacterPose& b)
{
    return a.offset == b.offset && a.rotation == b.rotation && a.scale == b.scale && a.stretch == b.stretch
           && a.bend == b.bend && a.eyeOpenness == b.eyeOpenness && a.eyeSize == b.eyeSize
           && a.pupilSize == b.pupilSize && a.gaze == b.gaze && a.browRaise == b.browRaise
           && a.browTilt == b.browTilt && a.mouthOpen == b.mouthOpen && a.opacity == b.opacity
           && a.pointerTracking == b.pointerTracking && a.blink == b.blink;
}

CharacterPose CharacterPose::blend(const CharacterPose& t, std::optional<Vector2> arc, double p) const
{
    const auto mix = [p](double from, double to) { return from + (to - from) * p; };
    // Starts neutral, so a channel added to the pose but not mixed below would jump to its neutral
    // value during every blend.
    CharacterPose r;
    if (arc) {
        // The control point pulls the path without lying on it: from x 0 to x 0 with an arc x of
        // 10, halfway gives 2 * 0.5 * 0.5 * 10 = 5.
        const double q = 1 - p;
        r.offset = {q * q * offset.x + 2 * q * p * arc->x + p * p * t.offset.x,
                    q * q * offset.y + 2 * q * p * arc->y + p * p * t.offset.y};
    } else {
        r.offset = {offset.x + p * (t.offset.x - offset.x), offset.y + p * (t.offset.y - offset.y)};
    }
    r.rotation = mix(rotation, t.rotation);
    r.scale = mix(scale, t.scale);
    r.stretch = mix(stretch, t.stretch);
    r.bend = mix(bend, t.bend);
    r.eyeOpenness = mix(eyeOpenness, t.eyeOpenness);
    r.eyeSize = mix(eyeSize, t.eyeSize);
    r.pupilSize = mix(pupilSize, t.pupilSize);
    r.gaze = {mix(gaze.x, t.gaze.x), mix(gaze.y, t.gaze.y)};
    r.browRaise = mix(browRaise, t.browRaise);
    r.browTilt = mix(browTilt, t.browTilt);
    r.mouthOpen = mix(mouthOpen, t.mouthOpen);
    r.opacity = mix(opacity, t.opacity);
    r.pointerTracking = mix(pointerTracking, t.pointerTracking);
    r.blink = mix(blink, t.blink);
    return r;
}

CharacterPose CharacterPose::adjusted(bool resetBody, bool mirrored) const
{
    CharacterPose r = *this;
    if (resetBody) {
        r.offset = {};
        r.rotation = 0;
        r.scale = 1;
        r.stretch = 1;
        r.bend = 0;
    }
    // Only signed left-right channels flip. The brow tilt stays, since it is measured towards the
    // inner ends. After a reset just the gaze still has a side to change.
    if (mirrored) {
        r.offset.x = -r.offset.x;
        r.rotation = -r.rotation;
        r.bend = -r.bend;
        r.gaze.x = -r.gaze.x;
    }
    return r;
}

const CharacterPose& CharacterPose::startled()
{
    // Built on the first call and shared from then on; callers copy it to vary it.
    static const CharacterPose pose = [] {
        CharacterPose p;
        p.eyeSize = 1.3;
        p.pupilSize = 0.55;
        p.browRaise = 1.0;
        p.browTilt = 12;
        p.mouthOpen = 0.3;
        p.pointerTracking = 0;
        return p;
    }();
    return pose;
}

const CharacterPose& CharacterPose::yawning()
{
    static const CharacterPose pose = [] {
        CharacterPose p;
        p.rotation = -3;
        p.stretch = 1.14;
        p.bend = -0.12;
        p.eyeOpenness = 0.08;
        p.browRaise = 0.7;
        p.mouthOpen = 1.0;
        p.pointerTracking = 0;
        return p;
    }();
    return pose;
}

const CharacterPose& CharacterPose::presenting()
{
    static const CharacterPose pose = [] {
        CharacterPose p;
        p.rotation = 2;
        p.bend = 0.05;
        p.gaze = {0.75, 0.35};
        p.browRaise = 0.15;
        p.pointerTracking = 0;
        return p;
    }();
    return pose;
}

const CharacterPose& CharacterPose::held()
{
    static const CharacterPose pose = [] {
        CharacterPose p;
        p.stretch = 1.04;
        p.eyeSize = 1.06;
        p.gaze = {0, -0.35};
        p.browRaise = 0.45;
        p.browTilt = 4;
        p.pointerTracking = 0;
        return p;
    }();
    return pose;
}

CarrySway CarrySway::target(Vector2 v)
{
    CarrySway s;
    // Sideways speed tilts and bends in opposite signs: 500 gives a rotation of 5 and a bend of
    // -0.125. The limits are reached at 1000 for rotation, 1200 for bend and 630 for look;
    // vertical speed moves only the look.
    s.rotation = std::clamp(0.01 * v.x, -10.0, 10.0);
    s.bend = std::clamp(-0.00025 * v.x, -0.3, 0.3);
    s.look = {std::clamp(v.x / 900, -0.7, 0.7), std::clamp(v.y / 900, -0.7, 0.7)};
    return s;
}

void CarrySway::update(Vector2 velocity, double dt)
{
    const CarrySway t = target(velocity);
    // Exponential easing, so two updates of 0.06 s end where one of 0.12 s does, at 1 - e^-3 or
    // about 0.95 of the way. The share stays between 0 and 1, so the lean cannot overshoot, and a
    // negative time changes nothing.
    const double alpha = 1 - std::exp(-3 * std::max(0.0, dt) / 0.12);
    rotation += (t.rotation - rotation) * alpha;
    bend += (t.bend - bend) * alpha;
    look.x += (t.look.x - look.x) * alpha;
    look.y += (t.look.y - look.y) * alpha;
    // The easing only creeps towards zero, so the last trace is cut off to let isZero() become
    // true. The target must be zero as well, or a slow carry would have its small lean wiped at
    // each update.
    if (std::abs(rotation) < 0.01 && std::abs(bend) < 0.001 && std::abs(look.x) < 0.001
        && std::abs(look.y) < 0.001 && t.isZero())
        *this = CarrySway{};
}

} // namespace pindle

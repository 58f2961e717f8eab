#pragma once

#include <cmath>

namespace pindle {

// A two-component vector of the mascot's poses and movements (offsets in
// points, gazes in −1...1). Equality is exact, unlike QPointF's fuzzy one: the
// animator publishes a value only when a channel really changed.
struct Vector2
{
    double x = 0;
    double y = 0;

    friend bool operator==(const Vector2& a, const Vector2& b) { return a.x == b.x && a.y == b.y; }
    friend bool operator!=(const Vector2& a, const Vector2& b) { return !(a == b); }
    friend Vector2 operator+(Vector2 a, Vector2 b) { return {a.x + b.x, a.y + b.y}; }
    friend Vector2 operator-(Vector2 a, Vector2 b) { return {a.x - b.x, a.y - b.y}; }
    friend Vector2 operator-(Vector2 a) { return {-a.x, -a.y}; }
    friend Vector2 operator*(double k, Vector2 a) { return {k * a.x, k * a.y}; }
    friend Vector2 operator*(Vector2 a, double k) { return {k * a.x, k * a.y}; }
    friend Vector2 operator/(Vector2 a, double k) { return {a.x / k, a.y / k}; }

    double length() const { return std::sqrt(x * x + y * y); }
};

} // namespace pindle

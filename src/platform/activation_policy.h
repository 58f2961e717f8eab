#pragma once

namespace pindle {

// Whether the program shows as an ordinary app (while one of its windows is
// open) or only as its tray icon and companion. On X11 a window is listed in
// the task bar by itself, so nothing has to be switched: the policy is kept
// as a seam for desktops where it matters, and for tests.
class ActivationPolicy
{
public:
    enum class Kind { regular, accessory };
    virtual ~ActivationPolicy() = default;
    virtual Kind kind() const = 0;
    virtual void set(Kind kind) = 0;
};

class X11ActivationPolicy final : public ActivationPolicy
{
public:
    Kind kind() const override { return kind_; }
    void set(Kind kind) override { kind_ = kind; }

private:
    Kind kind_ = Kind::accessory;
};

} // namespace pindle

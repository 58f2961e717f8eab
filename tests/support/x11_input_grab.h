#pragma once

namespace pindle::testing {

// Whether another program could take the keyboard and the pointer now (no
// one else holds a grab). Lets go of them again at once.
bool x11InputIsFree();
// Another program holding the keyboard until the object goes.
class X11KeyboardHolder
{
public:
    X11KeyboardHolder();
    ~X11KeyboardHolder();
    bool holds() const { return holds_; }

private:
    void* connection_ = nullptr;
    bool holds_ = false;
};

} // namespace pindle::testing

#pragma once

#include "support/notch_view_fixture.h"

namespace pindle::testing {

// The workspace view over a snapshot the test writes itself (`data`), the
// program's own tools, and item counts that size the workspace; the
// actions it sends are only kept in `performed`.
struct NotchToolViewFixture : NotchViewFixture
{
    NotchToolViewFixture() : NotchViewFixture({.ownsSnapshot = true, .followsCounts = true}) {}

    // Shows the window and opens the workspace on `tab`.
    void open(NotchWorkspaceTab tab)
    {
        refresh();
        showWindow();
        NotchViewFixture::open(tab);
    }
};

} // namespace pindle::testing

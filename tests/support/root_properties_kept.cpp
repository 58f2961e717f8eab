/*
 * Takes a snapshot of the root window's properties on its own X connection, which stays open until
 * the destructor removes what was added since and writes the kept values back.
 */
#include "support/root_properties_kept.h"

#include <algorithm>
#include <cstdlib>

namespace pindle::testing {

RootPropertiesKept::RootPropertiesKept() : connection_(xcb_connect(nullptr, nullptr))
{
    root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    for (const xcb_atom_t atom : list()) {
        // The length is counted in 32-bit units, so up to 4 MiB of each property is read.
        auto* reply = xcb_get_property_reply(
            connection_, xcb_get_property(connection_, 0, root_, atom, XCB_GET_PROPERTY_TYPE_ANY, 0, 1 << 20), nullptr);
        if (!reply)
            continue;
        kept_[atom] = {reply->type, reply->format,
                       QByteArray(static_cast<const char*>(xcb_get_property_value(reply)),
                                  xcb_get_property_value_length(reply))};
        std::free(reply);
    }
}

RootPropertiesKept::~RootPropertiesKept()
{
    for (const xcb_atom_t atom : list()) {
        if (!kept_.contains(atom))
            xcb_delete_property(connection_, root_, atom);
    }
    for (auto it = kept_.cbegin(); it != kept_.cend(); ++it) {
        // The request counts elements, not bytes: 12 bytes of format 32 are 3 elements. The lower
        // bound keeps the divisor from being zero.
        const int unit = std::max(1, int(it->format) / 8);
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, root_, it.key(), it->type, it->format,
                            uint32_t(it->bytes.size() / unit), it->bytes.constData());
    }
    // Waiting for any reply makes sure the server has handled the requests above before the
    // connection closes.
    std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    xcb_disconnect(connection_);
}

QList<xcb_atom_t> RootPropertiesKept::list()
{
    QList<xcb_atom_t> atoms;
    auto* reply = xcb_list_properties_reply(connection_, xcb_list_properties(connection_, root_), nullptr);
    if (reply) {
        const xcb_atom_t* first = xcb_list_properties_atoms(reply);
        atoms = QList<xcb_atom_t>(first, first + xcb_list_properties_atoms_length(reply));
        std::free(reply);
    }
    return atoms;
}

} // namespace pindle::testing

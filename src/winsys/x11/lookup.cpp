// Finding windows: the window under a screen point (a title bar or frame gives
// the client, a client area its deepest child) and a top-level by its title.
#include <algorithm>

#include "winsys/x11/x11_impl.h"

namespace winsys::x11 {

namespace {

// How deep below a frame the client may sit (openbox puts it right inside).
constexpr int kClientDepth = 4;
// How many top-levels, one below the other, the pointer may be in what shows
// nothing of before we stop looking.
constexpr int kBeneathDepth = 8;

}  // namespace

bool X11Desktop::is_ours(xcb_window_t w) const
{
    return w == m_clock || m_ours.contains(w) || icon_owner(w) != 0;
}

NativeId X11Desktop::as_ours(xcb_window_t w)
{
    if (m_ours.contains(w)) return w;
    return icon_owner(w);
}

// The window with WM_STATE at or below `frame`, searched level by level with
// each level's requests sent together; 0 when there is none (no window manager).
xcb_window_t X11Desktop::client_in(xcb_window_t frame)
{
    std::vector<xcb_window_t> level{frame};
    std::vector<xcb_get_property_cookie_t> states;
    std::vector<xcb_query_tree_cookie_t> trees;
    for (int depth = 0; depth < kClientDepth && !level.empty(); ++depth) {
        states.clear();
        trees.clear();
        for (xcb_window_t w : level) {
            states.push_back(xcb_get_property(m_c, 0, w, m_atoms.wm_state, m_atoms.wm_state, 0, 2));
            trees.push_back(xcb_query_tree(m_c, w));
        }
        std::vector<xcb_window_t> next;
        xcb_window_t found = 0;
        for (size_t i = 0; i < level.size(); ++i) {
            auto state = reply(xcb_get_property_reply, states[i]);
            auto tree = reply(xcb_query_tree_reply, trees[i]);
            if (!found && state && state->type == m_atoms.wm_state) found = level[i];
            if (tree) {
                const xcb_window_t* children = xcb_query_tree_children(tree.get());
                next.insert(next.end(), children,
                            children + xcb_query_tree_children_length(tree.get()));
            }
        }
        if (found) return found;
        level = std::move(next);
    }
    return 0;
}

// What shows beneath the point in the root's children below `top`: the
// topmost viewable one that holds it, 0 for none (the desktop itself). The
// whole level is asked for at once.
xcb_window_t X11Desktop::beneath(xcb_window_t top, Point p)
{
    auto tree = reply(xcb_query_tree_reply, xcb_query_tree(m_c, m_root));
    if (!tree) return 0;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    const int count = xcb_query_tree_children_length(tree.get());
    const int at = static_cast<int>(std::find(children, children + count, top) - children);
    std::vector<xcb_get_window_attributes_cookie_t> attributes;
    std::vector<xcb_get_geometry_cookie_t> geometries;
    for (int i = 0; i < at; ++i) {
        attributes.push_back(xcb_get_window_attributes(m_c, children[i]));
        geometries.push_back(xcb_get_geometry(m_c, children[i]));
    }
    xcb_window_t found = 0;
    // Bottom to top: the last that holds the point is the topmost.
    for (int i = 0; i < at; ++i) {
        auto a = reply(xcb_get_window_attributes_reply, attributes[i]);
        auto g = reply(xcb_get_geometry_reply, geometries[i]);
        if (a && g && a->map_state == XCB_MAP_STATE_VIEWABLE &&
            a->_class == XCB_WINDOW_CLASS_INPUT_OUTPUT && outer_of(*g).contains(p))
            found = children[i];
    }
    return found;
}

// Whether the point lies on what shows of a top-level: not in the invisible
// border its window manager keeps around it nor in the shadow it draws.
bool X11Desktop::shows_at(xcb_window_t client, Point p)
{
    Foreign* f = meet(client);
    if (!f || !f->alive || !f->toplevel) return true;
    auto outer = toplevel_outer(*f, client);
    return !outer || outer->contains(p);
}

// Over a title bar or frame: the client top-level. Over a client area: the
// deepest mapped child under the point (the client when it has none). Our own
// windows come back as themselves. Over what of a top-level shows nothing,
// what shows beneath it: the user sees none of it there, so it is not
// picked there.
NativeId X11Desktop::window_at(Point p)
{
    const auto x = static_cast<int16_t>(p.x), y = static_cast<int16_t>(p.y);
    auto at_root = reply(xcb_translate_coordinates_reply,
                         xcb_translate_coordinates(m_c, m_root, m_root, x, y));
    if (!at_root) return 0;
    xcb_window_t top = at_root->child;
    // A window that takes input and draws nothing (mutter's guard window
    // covers the screen below every window) is no window the user sees.
    if (top != XCB_NONE) {
        auto a = reply(xcb_get_window_attributes_reply, xcb_get_window_attributes(m_c, top));
        if (a && a->_class == XCB_WINDOW_CLASS_INPUT_ONLY) top = beneath(top, p);
    }
    for (int level = 0; top != XCB_NONE && level < kBeneathDepth; ++level) {
        if (NativeId mine = as_ours(top)) return mine;
        xcb_window_t client = client_in(top);
        if (!client) client = top;  // no window manager: the root's child is the client
        if (NativeId mine = as_ours(client)) return mine;
        if (!shows_at(client, p)) {
            top = beneath(top, p);
            continue;
        }

        auto in_client_cookie = xcb_translate_coordinates(m_c, m_root, client, x, y);
        auto geometry_cookie = xcb_get_geometry(m_c, client);
        auto in_client = reply(xcb_translate_coordinates_reply, in_client_cookie);
        auto geometry = reply(xcb_get_geometry_reply, geometry_cookie);
        if (!in_client || !geometry) return 0;
        const bool inside = in_client->dst_x >= 0 && in_client->dst_y >= 0 &&
                            in_client->dst_x < geometry->width &&
                            in_client->dst_y < geometry->height;
        if (!inside) return client;

        xcb_window_t deepest = client;
        xcb_window_t child = in_client->child;
        for (int depth = 0; child != XCB_NONE && depth < 32; ++depth) {
            deepest = child;
            auto below = reply(xcb_translate_coordinates_reply,
                               xcb_translate_coordinates(m_c, m_root, deepest, x, y));
            child = below ? below->child : XCB_NONE;
        }
        return deepest;
    }
    return 0;
}

// The candidates come topmost first: the window manager's stacking list where
// it keeps one, else the root's mapped children. Every name request is sent
// before the first reply is read.
NativeId X11Desktop::find_toplevel(std::string_view wanted)
{
    std::vector<xcb_window_t> candidates;
    // Both lists are asked for at once: a window manager may name
    // _NET_CLIENT_LIST_STACKING among what it supports and never set it
    // (xfwm4 does so), and then the plain list is what there is.
    if (m_wm.ewmh && (m_wm.client_list_stacking || m_wm.client_list)) {
        auto stacking = xcb_get_property(m_c, 0, m_root, m_ewmh._NET_CLIENT_LIST_STACKING,
                                         XCB_ATOM_WINDOW, 0, 65536);
        auto plain =
            xcb_get_property(m_c, 0, m_root, m_ewmh._NET_CLIENT_LIST, XCB_ATOM_WINDOW, 0, 65536);
        auto s = reply(xcb_get_property_reply, stacking);
        auto p = reply(xcb_get_property_reply, plain);
        // Bottom to top in the stacking list; the plain list is in mapping
        // order, so its last ones are the newest.
        std::span<const uint32_t> windows = values32(s.get());
        if (windows.empty()) windows = values32(p.get());
        candidates.assign(windows.rbegin(), windows.rend());
    } else {
        auto tree = reply(xcb_query_tree_reply, xcb_query_tree(m_c, m_root));
        if (!tree) return 0;
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        const int count = xcb_query_tree_children_length(tree.get());
        std::vector<xcb_get_window_attributes_cookie_t> cookies;
        for (int i = 0; i < count; ++i)
            cookies.push_back(xcb_get_window_attributes(m_c, children[i]));
        for (int i = count - 1; i >= 0; --i) {
            auto a = reply(xcb_get_window_attributes_reply, cookies[i]);
            if (a && a->map_state == XCB_MAP_STATE_VIEWABLE && !a->override_redirect) {
                candidates.push_back(children[i]);
            }
        }
    }
    std::erase_if(candidates, [&](xcb_window_t w) { return is_ours(w); });

    std::vector<NameCookies> names;
    names.reserve(candidates.size());
    for (xcb_window_t w : candidates) names.push_back(name_requests(w));
    xcb_window_t found = 0;
    for (size_t i = 0; i < candidates.size(); ++i) {
        if (found) {
            xcb_discard_reply(m_c, names[i].net.sequence);
            xcb_discard_reply(m_c, names[i].wm.sequence);
            continue;
        }
        auto t = name_replies(names[i]);
        if (t && equal_ignoring_ascii_case(*t, wanted)) found = candidates[i];
    }
    return found;
}

}  // namespace winsys::x11

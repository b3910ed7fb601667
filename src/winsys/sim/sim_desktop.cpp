// The simulated desktop's window model: foreign windows and their children, our
// own top-levels, stacking, activation, geometry and the fault injection that
// makes a window vanish between two calls.
#include "winsys/sim/sim_desktop.h"

#include <algorithm>

#include "winsys/sim/sim_impl.h"

namespace winsys::sim {

namespace {

// Folds only the letters A to Z, so every other byte must match exactly: "Setup" equals "SETUP",
// but two cases of an accented letter stay different.
bool equal_ignoring_ascii_case(std::string_view a, std::string_view b)
{
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    // The size test has to come first, because this form of std::equal reads as many characters
    // from b as a has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [&](char x, char y) { return lower(x) == lower(y); });
}

Rect offset(Rect r, Point by)
{
    return {r.left + by.x, r.top + by.y, r.right + by.x, r.bottom + by.y};
}

// Counts one desktop call that names a window for vanish_after(). The count is
// taken when the call has run, so the call that uses up the count still sees the
// window and every later call sees it gone.
class Named {
public:
    // Keeps the id and not a pointer, because the call being counted may itself remove the window.
    Named(SimState& impl, NativeId w) : m_impl(impl), m_window(w) {}
    // A method declares its Named first, so this runs last, after the return value has been built.
    // That is why the methods can hand out copies of a window's title or rectangle even when this
    // very call makes the window vanish.
    ~Named() { m_impl.touch(m_window); }
    Named(const Named&) = delete;
    Named& operator=(const Named&) = delete;

private:
    SimState& m_impl;
    NativeId m_window;
};

}  // namespace

// --- Lookup and geometry ------------------------------------------------------------

SimWindow* SimState::find(NativeId w)
{
    auto it = windows.find(w);
    return it == windows.end() ? nullptr : &it->second;
}

const SimWindow* SimState::find(NativeId w) const
{
    auto it = windows.find(w);
    return it == windows.end() ? nullptr : &it->second;
}

// Climbs the parent links to the window that has none. The result is 0 when w or a link on the way
// is no longer known.
NativeId SimState::toplevel_of(NativeId w) const
{
    const SimWindow* s = find(w);
    while (s && s->parent != 0) s = find(s->parent);
    return s ? s->id : 0;
}

// A child's rect is stored relative to its parent's client corner, so this and client_of call each
// other up to the top-level: a child at left 10 in a client area that starts at 104 comes out at
// 114. Maximizing changes only the answer given here; w.rect keeps the size to go back to.
Rect SimState::outer_of(const SimWindow& w) const
{
    if (w.parent == 0) return w.placement == Placement::maximized ? screen() : w.rect;
    const SimWindow* parent = find(w.parent);
    Rect pc = parent ? client_of(*parent) : Rect{};
    return offset(w.rect, {pc.left, pc.top});
}

// Children have no frame, so their client area is the whole rectangle. A top-level loses the same
// border and caption that create_toplevel adds, and the two must change together. A rectangle
// smaller than its frame comes out inverted, so callers that need a size must clamp it.
Rect SimState::client_of(const SimWindow& w) const
{
    Rect o = outer_of(w);
    if (w.parent != 0) return o;
    return {o.left + kBorder, o.top + kBorder + kCaption, o.right - kBorder, o.bottom - kBorder};
}

// Slots run to the right from the left margin, and the picture sits above the strip kept free for
// its label.
Rect SimState::icon_picture(const SimWindow& w) const
{
    int left = kIconMargin + w.icon_slot * kIconSlot;
    int bottom = height - kIconMargin - kIconLabel;
    return {left, bottom - kIconSize, left + kIconSize, bottom};
}

// The picture plus its label below, which is the area that takes clicks and that state() reports.
Rect SimState::icon_area(const SimWindow& w) const
{
    Rect r = icon_picture(w);
    r.bottom += kIconLabel;
    return r;
}

// The back of the stack is the front of the screen, hence the reverse walk. Every id in the stack
// must also be in windows, or at() throws; remove() keeps the two in step.
NativeId SimState::hit(Point p) const
{
    for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
        const SimWindow& w = windows.at(*it);
        if (shows_as_icon(w)) {
            if (icon_area(w).contains(p)) return w.id;
            continue;
        }
        // A window that is not showing, or does not cover the point, lets the search go on to the
        // one beneath it.
        if (!shows_as_window(w) || !outer_of(w).contains(p)) continue;
        // The search ends at the top-level for our own windows, whose children are not looked at,
        // and for a foreign window's frame.
        if (w.ours || !client_of(w).contains(p)) return w.id;
        // In the client area: descend to the deepest visible child under the point.
        NativeId found = w.id;
        // Each pass goes down one level and the loop ends when no child of the current window
        // holds the point. Siblings are tried from the last added, so that one wins where two
        // overlap.
        for (bool deeper = true; deeper;) {
            deeper = false;
            const std::vector<NativeId>& children = windows.at(found).children;
            for (auto c = children.rbegin(); c != children.rend(); ++c) {
                const SimWindow& child = windows.at(*c);
                if (child.visible && outer_of(child).contains(p)) {
                    found = child.id;
                    deeper = true;
                    break;
                }
            }
        }
        return found;
    }
    return 0;
}

// Gives 0 over a frame, an icon, a foreign window or the bare screen. Since it starts from hit(),
// a window of ours that is covered at this point does not count.
NativeId SimState::our_client_at(Point p) const
{
    const SimWindow* w = find(hit(p));
    if (w && w->ours && shows_as_window(*w) && client_of(*w).contains(p)) return w->id;
    return 0;
}

// --- Changes ----------------------------------------------------------------------------

void SimState::raise(NativeId top)
{
    // Taking the id out first keeps it from standing in the stack twice. Callers pass top-levels
    // only; children are reached through their parent's list and never belong here.
    std::erase(stack, top);
    const SimWindow* w = find(top);
    if (!w) return;
    if (w->topmost) {
        stack.push_back(top);
        return;
    }
    // The stack holds the ordinary windows first and the topmost ones after them. With A and B
    // ordinary and T topmost, raising A turns A, B, T into B, A, T: in front of its own kind,
    // still behind T.
    auto first_topmost = std::find_if(stack.begin(), stack.end(),
                                      [&](NativeId id) { return windows.at(id).topmost; });
    stack.insert(first_topmost, top);
}

void SimState::remove(NativeId w)
{
    SimWindow* s = find(w);
    if (!s) return;
    // Walks a copy, because each child's removal erases that child from s->children.
    for (NativeId child : std::vector<NativeId>(s->children)) remove(child);
    if (SimWindow* parent = find(s->parent)) std::erase(parent->children, w);
    std::erase(stack, w);
    std::erase(our_order, w);
    std::erase_if(events, [&](const Event& e) { return e.window == w; });
    // Set directly and not through set_active(), which would queue a focus_out for a window whose
    // events have just been dropped.
    if (active == w) active = 0;  // a window that is gone loses the focus silently
    if (grab == w) grab = 0;
    // Must stay last: s points into this entry and is used by the steps above.
    windows.erase(w);
}

// Returns the window that was active before. A child's id activates its top-level. An unknown or
// hidden window changes nothing, and the result is then the window that is still active.
NativeId SimState::activate(NativeId w)
{
    NativeId top = toplevel_of(w);
    const SimWindow* s = find(top);
    if (!s || !s->visible) return active;
    NativeId previous = active;
    raise(top);
    // Recorded even when the window was active already, a case in which set_active() queues no
    // event.
    activations.push_back(top);
    set_active(top);
    return previous;
}

// Focus events go only to our own windows, the loss before the gain. Passing 0 leaves no window
// active.
void SimState::set_active(NativeId w)
{
    if (w == active) return;
    NativeId old = active;
    active = w;
    const SimWindow* o = find(old);
    if (o && o->ours) queue(make_event(Event::Type::focus_out, old));
    const SimWindow* n = find(w);
    if (n && n->ours) queue(make_event(Event::Type::focus_in, w));
}

// Hiding the active window leaves none active; the next one in the stack does not take over.
// Unlike removal, this does tell a window of ours that it lost the focus.
void SimState::lost_visibility(NativeId w)
{
    if (active == w) set_active(0);
}

// The caller must read was_icon before it changes visibility or placement, and call this after.
// With the old state lost, an icon already showing could be given a different slot.
void SimState::place_icon(SimWindow& w, bool was_icon)
{
    if (was_icon || !shows_as_icon(w)) return;
    // Icons line up from the bottom-left corner; one keeps its place while it shows.
    std::vector<bool> taken;
    for (NativeId id : our_order) {
        const SimWindow& other = windows.at(id);
        if (other.id == w.id || !shows_as_icon(other)) continue;
        if (size_t(other.icon_slot) >= taken.size()) taken.resize(other.icon_slot + 1);
        taken[other.icon_slot] = true;
    }
    // Takes the lowest free slot. With 0 and 2 in use the list reads true, false, true and the
    // answer is 1; with 0 and 1 in use nothing is free, find() returns the end and the answer is
    // 2.
    w.icon_slot = int(std::find(taken.begin(), taken.end(), false) - taken.begin());
}

// A negative countdown means that no vanishing is set. The window is looked up again because the
// call being counted may have destroyed it.
void SimState::touch(NativeId w)
{
    SimWindow* s = find(w);
    if (!s || s->vanish_countdown < 0) return;
    if (--s->vanish_countdown <= 0) remove(w);
}

// --- Building the desktop -----------------------------------------------------------

SimDesktop::SimDesktop(int width, int height) : m_impl(std::make_unique<Impl>())
{
    m_impl->width = width;
    m_impl->height = height;
}

SimDesktop::~SimDesktop() = default;

// The new window goes to the front of its band but is not activated.
NativeId SimDesktop::add_window(const std::string& title, Rect outer, bool topmost)
{
    SimWindow w;
    w.id = m_impl->new_id();
    w.title = title;
    w.rect = outer;
    w.topmost = topmost;
    NativeId id = w.id;
    m_impl->windows.emplace(id, std::move(w));
    m_impl->raise(id);
    return id;
}

// The rectangle is relative to the parent's client area. The child is entered in the parent's list
// and not in the stack, so it moves and is removed with its parent. An unknown parent gives 0.
NativeId SimDesktop::add_child(NativeId parent, const std::string& title, Rect rect)
{
    SimWindow* p = m_impl->find(parent);
    if (!p) return 0;
    SimWindow w;
    w.id = m_impl->new_id();
    w.title = title;
    w.rect = rect;
    w.parent = parent;
    p->children.push_back(w.id);
    NativeId id = w.id;
    m_impl->windows.emplace(id, std::move(w));
    return id;
}

void SimDesktop::destroy_window(NativeId w) { m_impl->remove(w); }

void SimDesktop::set_title(NativeId w, const std::string& title)
{
    if (SimWindow* s = m_impl->find(w)) s->title = title;
}

void SimDesktop::set_placement(NativeId w, Placement p)
{
    SimWindow* s = m_impl->find(w);
    if (!s) return;
    // Read before the placement changes, as place_icon() needs the state from before. The window
    // is neither raised nor activated here.
    bool was_icon = m_impl->shows_as_icon(*s);
    s->placement = p;
    m_impl->place_icon(*s, was_icon);
}

// With a count of 2, the first call that names w leaves 1, and the second still sees the window
// and then removes it. Zero or less removes it at once, and a later call replaces a count still
// running.
void SimDesktop::vanish_after(NativeId w, int calls)
{
    SimWindow* s = m_impl->find(w);
    if (!s) return;
    if (calls <= 0) {
        m_impl->remove(w);
        return;
    }
    s->vanish_countdown = calls;
}

void SimDesktop::keep_in_place(NativeId w, bool kept)
{
    if (SimWindow* s = m_impl->find(w)) s->kept_in_place = kept;
}

// --- Reading the desktop --------------------------------------------------------------

std::optional<SimDesktop::WindowState> SimDesktop::state(NativeId w) const
{
    // No Named here, so looking at a window in this way does not use up its vanish_after() count.
    const SimWindow* s = m_impl->find(w);
    if (!s) return std::nullopt;
    WindowState st;
    st.title = s->title;
    st.outer = m_impl->outer_of(*s);
    st.visible = s->visible;
    st.placement = s->placement;
    st.topmost = s->topmost;
    st.ours = s->ours;
    st.parent = s->parent;
    if (s->ours && s->visible)
        st.shown = s->placement == Placement::minimized ? ShowState::minimized : ShowState::normal;
    if (st.shown == ShowState::minimized) st.icon = m_impl->icon_area(*s);
    // For a maximized top-level the two rectangles differ: outer is the whole screen, normal the
    // stored rectangle it would return to.
    st.normal = s->parent == 0 ? s->rect : st.outer;
    return st;
}

std::vector<NativeId> SimDesktop::our_windows() const { return m_impl->our_order; }

const std::vector<NativeId>& SimDesktop::activations() const { return m_impl->activations; }

// Listed from back to front, without hidden windows. A minimized window stays in the list as long
// as it is marked visible.
std::vector<NativeId> SimDesktop::stacking() const
{
    std::vector<NativeId> shown;
    for (NativeId id : m_impl->stack)
        if (m_impl->windows.at(id).visible) shown.push_back(id);
    return shown;
}

void SimDesktop::set_time_limit(int64_t limit_ms) { m_impl->limit = limit_ms; }
int64_t SimDesktop::time_limit() const { return m_impl->limit; }
bool SimDesktop::has_events() const { return !m_impl->events.empty(); }
void SimDesktop::set_idle_hook(std::function<void()> hook) { m_impl->idle_hook = std::move(hook); }

// --- Desktop: any window -----------------------------------------------------------------

Rect SimDesktop::screen_rect() { return m_impl->screen(); }
// Until a list is set, the whole screen counts as a single primary monitor.
std::vector<Monitor> SimDesktop::monitors()
{
    if (!m_impl->monitors.empty()) return m_impl->monitors;
    const Rect screen = m_impl->screen();
    return {Monitor{screen, screen, true}};
}

// Leaves exactly one primary in a list that is not empty: flags of false, true, true become false,
// true, false, and with none set the first monitor is chosen. An empty list brings back the single
// default monitor.
void SimDesktop::set_monitors(std::vector<Monitor> list)
{
    auto first_primary =
        std::find_if(list.begin(), list.end(), [](const Monitor& m) { return m.primary; });
    for (auto it = list.begin(); it != list.end(); ++it) {
        it->primary = first_primary == list.end() ? it == list.begin() : it == first_primary;
    }
    // Compares what monitors() reports and not the stored lists, so spelling out the default
    // monitor is no change and queues no event.
    const std::vector<Monitor> before = monitors();
    m_impl->monitors = std::move(list);
    if (monitors() != before && !m_impl->our_order.empty()) {
        m_impl->queue(make_event(Event::Type::display_change, 0));
    }
}
void SimDesktop::set_scale(int scale) { m_impl->scale = scale; }
int SimDesktop::scale() { return m_impl->scale; }
void SimDesktop::set_can_minimize(bool can) { m_impl->can_minimize = can; }
bool SimDesktop::can_minimize() { return m_impl->can_minimize; }
Point SimDesktop::cursor_pos() { return m_impl->cursor; }
bool SimDesktop::key_down(Key key) { return m_impl->keys.contains(key); }
NativeId SimDesktop::window_at(Point p) { return m_impl->hit(p); }

// Asking counts as a call too: after vanish_after(w, 1) this answers true once and false from then
// on.
bool SimDesktop::exists(NativeId w)
{
    Named named(*m_impl, w);
    return m_impl->find(w) != nullptr;
}

std::optional<Rect> SimDesktop::outer_rect(NativeId w)
{
    Named named(*m_impl, w);
    const SimWindow* s = m_impl->find(w);
    if (!s) return std::nullopt;
    return m_impl->outer_of(*s);
}

std::optional<std::string> SimDesktop::title(NativeId w)
{
    Named named(*m_impl, w);
    const SimWindow* s = m_impl->find(w);
    if (!s) return std::nullopt;
    return s->title;
}

std::optional<Placement> SimDesktop::placement(NativeId w)
{
    Named named(*m_impl, w);
    const SimWindow* s = m_impl->find(w);
    if (!s) return std::nullopt;
    return s->placement;
}

// Searches from the front, so the foremost of several equal titles wins. Our own windows are
// passed over, while hidden foreign ones can be found.
NativeId SimDesktop::find_toplevel(std::string_view title)
{
    for (auto it = m_impl->stack.rbegin(); it != m_impl->stack.rend(); ++it) {
        const SimWindow& w = m_impl->windows.at(*it);
        if (!w.ours && equal_ignoring_ascii_case(w.title, title)) return w.id;
    }
    return 0;
}

// A result of 0 stands both for a top-level and for a window that is gone.
NativeId SimDesktop::parent(NativeId w)
{
    Named named(*m_impl, w);
    const SimWindow* s = m_impl->find(w);
    return s ? s->parent : 0;
}

bool SimDesktop::move(NativeId w, Rect outer)
{
    Named named(*m_impl, w);
    SimWindow* s = m_impl->find(w);
    if (!s) return false;
    // A window kept in place still reports success, so a caller learns that nothing moved only by
    // reading the rectangle back.
    if (!s->kept_in_place) s->rect = outer;
    return true;
}

bool SimDesktop::set_visible(NativeId w, bool visible)
{
    Named named(*m_impl, w);
    SimWindow* s = m_impl->find(w);
    if (!s) return false;
    bool was_icon = m_impl->shows_as_icon(*s);
    s->visible = visible;
    m_impl->place_icon(*s, was_icon);
    // Comes after visible is cleared, and drops the focus if this was the active window.
    if (!visible) m_impl->lost_visibility(w);
    return true;
}

NativeId SimDesktop::activate(NativeId w)
{
    Named named(*m_impl, w);
    return m_impl->activate(w);
}

NativeId SimDesktop::active_window() { return m_impl->active; }

bool SimDesktop::set_topmost(NativeId w, bool topmost)
{
    Named named(*m_impl, w);
    SimWindow* s = m_impl->find(w);
    if (!s || s->parent != 0) return false;  // only top-levels have a band
    s->topmost = topmost;
    // Needed to keep the two bands apart: a window that loses the flag must move behind the
    // remaining topmost ones, and one that gains it in front of the ordinary ones.
    m_impl->raise(w);
    return true;
}

// --- Desktop: putting windows back --------------------------------------------------

bool SimDesktop::remember_home(NativeId w, Rect outer, NativeId owner)
{
    Named named(*m_impl, w);
    SimWindow* s = m_impl->find(w);
    // Only foreign top-levels carry a record. A second call for the same window replaces the first
    // record.
    if (!s || s->ours || s->parent != 0) return false;
    s->home = Home{outer, owner};
    return true;
}

void SimDesktop::forget_home(NativeId w)
{
    Named named(*m_impl, w);
    if (SimWindow* s = m_impl->find(w)) s->home.reset();
}

// A record is orphaned when its owner is no longer a window of ours; one whose
// rectangle is empty or lies off the screen is left alone.
std::vector<Desktop::Homecoming> SimDesktop::restore_orphans()
{
    std::vector<Homecoming> done;
    const Rect screen = m_impl->screen();
    for (NativeId id : std::vector<NativeId>(m_impl->stack)) {
        SimWindow& w = m_impl->windows.at(id);
        if (w.ours || !w.home) continue;
        const SimWindow* owner = m_impl->find(w.home->owner);
        if (owner && owner->ours) continue;
        // A copy, because the record it comes from is cleared before the rectangle is reported.
        const Rect r = w.home->outer;
        // The comparisons are strict, so a rectangle that only touches the edge is off the screen:
        // on a screen 800 wide, a left of 800 fails.
        const bool on_screen = r.left < screen.right && r.right > screen.left &&
                               r.top < screen.bottom && r.bottom > screen.top;
        if (r.empty() || !on_screen) continue;
        // Written straight to the window, so keep_in_place() does not hold it back as it does in
        // move().
        w.rect = r;
        const bool was_icon = m_impl->shows_as_icon(w);
        w.visible = true;
        m_impl->place_icon(w, was_icon);
        // Clearing the record keeps a second call from moving the same window again.
        w.home.reset();
        done.push_back({id, r});
    }
    return done;
}

std::optional<SimDesktop::Home> SimDesktop::home(NativeId w) const
{
    const SimWindow* s = m_impl->find(w);
    return s ? s->home : std::nullopt;
}

void SimDesktop::set_home(NativeId w, std::optional<Home> home)
{
    if (SimWindow* s = m_impl->find(w)) s->home = home;
}

// Walks a copy because remove() takes each id out of our_order. Home records on foreign windows
// stay, and those that named one of these windows as owner are now orphans for restore_orphans().
void SimDesktop::drop_ours()
{
    for (NativeId id : std::vector<NativeId>(m_impl->our_order)) m_impl->remove(id);
}

int64_t SimDesktop::now_ms() { return m_impl->now; }

// --- Desktop: our own top-levels -----------------------------------------------------

NativeId SimDesktop::create_toplevel(const TopLevelSpec& want)
{
    SimWindow w;
    w.id = m_impl->new_id();
    w.ours = true;
    // Starts hidden, so the window takes no clicks until show() is called.
    w.visible = false;
    w.title = want.caption;
    w.kind = want.kind;
    w.has_close = want.has_close;
    w.group = want.group;
    // Clamped before the pixel count is worked out below, where a negative size would turn into a
    // huge unsigned one.
    w.client_width = std::max(0, want.client_width);
    w.client_height = std::max(0, want.client_height);
    // The position is the outer corner, and the frame is added around the wanted client size.
    // client_of() takes the same amounts off again.
    w.rect = {want.position.x, want.position.y, want.position.x + w.client_width + 2 * kBorder,
              want.position.y + w.client_height + 2 * kBorder + kCaption};
    w.client.assign(size_t(w.client_width) * size_t(w.client_height), kUnpainted);
    if (want.icon.argb && want.icon.width > 0 && want.icon.height > 0) {
        w.icon_width = want.icon.width;
        w.icon_height = want.icon.height;
        // The pixels are copied, so the caller's buffer need not outlive this call.
        w.icon.assign(want.icon.argb, want.icon.argb + size_t(w.icon_width) * w.icon_height);
    }
    NativeId id = w.id;
    m_impl->windows.emplace(id, std::move(w));
    m_impl->our_order.push_back(id);
    // Must follow the emplace, since raise() leaves an id it cannot find out of the stack.
    m_impl->raise(id);
    return id;
}

void SimDesktop::destroy_toplevel(NativeId w)
{
    Named named(*m_impl, w);
    m_impl->remove(w);
}

void SimDesktop::set_caption(NativeId w, std::string_view caption)
{
    Named named(*m_impl, w);
    if (SimWindow* s = m_impl->find(w)) s->title = std::string(caption);
}

void SimDesktop::show(NativeId w, ShowState state)
{
    Named named(*m_impl, w);
    SimWindow* s = m_impl->find(w);
    if (!s) return;
    if (state == ShowState::hidden) {
        s->visible = false;
        m_impl->lost_visibility(w);
        return;
    }
    // A window manager with no minimised state shows such a window as it
    // shows any other.
    if (state == ShowState::minimized && !m_impl->can_minimize) state = ShowState::normal;
    bool was_icon = m_impl->shows_as_icon(*s);
    s->visible = true;
    s->placement = state == ShowState::minimized ? Placement::minimized : Placement::normal;
    m_impl->place_icon(*s, was_icon);
    // Comes to the front of its band without being activated, so the focus stays where it was.
    if (s->parent == 0) m_impl->raise(w);
}

// An unknown window gives 0, 0, which cannot be told from a client area that really starts there.
Point SimDesktop::client_origin(NativeId w)
{
    Named named(*m_impl, w);
    const SimWindow* s = m_impl->find(w);
    if (!s) return {};
    Rect c = m_impl->client_of(*s);
    return {c.left, c.top};
}

void SimDesktop::present(NativeId w, const uint32_t* argb, int width, int height, int stride,
                         Rect dirty)
{
    Named named(*m_impl, w);
    SimWindow* s = m_impl->find(w);
    if (!s || !s->ours || !argb) return;
    // The desktop keeps an image the size of the client area as it is placed now.
    Rect c = m_impl->client_of(*s);
    int cw = std::max(0, c.width()), ch = std::max(0, c.height());
    // The client size may have changed since the last call, for example through move() or
    // maximizing. The shared top-left part is kept: going from 4 by 3 to 6 by 2 keeps four columns
    // of two rows, leaves two columns unpainted and drops the third row.
    if (cw != s->client_width || ch != s->client_height) {
        std::vector<uint32_t> resized(size_t(cw) * size_t(ch), kUnpainted);
        for (int y = 0; y < std::min(ch, s->client_height); ++y)
            for (int x = 0; x < std::min(cw, s->client_width); ++x)
                resized[size_t(y) * cw + x] = s->client[size_t(y) * s->client_width + x];
        s->client = std::move(resized);
        s->client_width = cw;
        s->client_height = ch;
    }
    // Clips the dirty area to the source image and to the client area, which bounds every read and
    // write below. An area wholly outside leaves the loops with nothing to do.
    int left = std::max(0, dirty.left), top = std::max(0, dirty.top);
    int right = std::min({dirty.right, width, cw}), bottom = std::min({dirty.bottom, height, ch});
    for (int y = top; y < bottom; ++y) {
        // The stride counts bytes, not pixels, so the row is found through a byte pointer; rows
        // may carry padding.
        auto row = reinterpret_cast<const uint32_t*>(reinterpret_cast<const unsigned char*>(argb) +
                                                     size_t(y) * size_t(stride));
        // A client area on screen is opaque, whatever the source's alpha byte holds.
        for (int x = left; x < right; ++x) s->client[size_t(y) * cw + x] = row[x] | 0xFF000000u;
    }
}

}  // namespace winsys::sim

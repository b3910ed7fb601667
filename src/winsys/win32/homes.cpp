// Putting windows back after Zandrel has died. The record lives on the target
// itself, in two window properties: the rectangle to go back to and the window
// of ours that holds it. A property goes with its window (a target that is
// closed leaves nothing behind to go stale, and no file needs a place or a
// clean-up), and any later Zandrel of the same session can read it, as the X11
// desktop does with a property on the client window.
#include <limits>

#include "winsys/win32/win32_impl.h"

namespace winsys::win32 {

namespace {

constexpr wchar_t kHomeProp[] = L"ZandrelHome";      // left, top, width, height: 16 bits each
constexpr wchar_t kHolderProp[] = L"ZandrelHolder";  // the window of ours that holds the record
constexpr wchar_t kOurClass[] = L"Zandrel";

constexpr int kMin = std::numeric_limits<int16_t>::min();
constexpr int kMax = std::numeric_limits<int16_t>::max();

uintptr_t pack(Rect r)
{
    auto field = [](int v) { return static_cast<uint64_t>(static_cast<uint16_t>(v)); };
    return static_cast<uintptr_t>(field(r.left) | field(r.top) << 16 | field(r.width()) << 32 |
                                  field(r.height()) << 48);
}

// Another program can set any value under these names: only a rectangle with
// a size, within the coordinates a window can have and at least partly on the
// virtual screen, counts.
std::optional<Rect> unpack(uintptr_t v)
{
    const uint64_t bits = v;
    const int left = static_cast<int16_t>(bits & 0xFFFF);
    const int top = static_cast<int16_t>(bits >> 16 & 0xFFFF);
    const int width = static_cast<int>(bits >> 32 & 0xFFFF);
    const int height = static_cast<int>(bits >> 48 & 0xFFFF);
    if (width <= 0 || height <= 0 || left + width > kMax || top + height > kMax || left < kMin ||
        top < kMin) {
        return std::nullopt;
    }
    const Rect r{left, top, left + width, top + height};
    const Rect screen{GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
                      GetSystemMetrics(SM_XVIRTUALSCREEN) + GetSystemMetrics(SM_CXVIRTUALSCREEN),
                      GetSystemMetrics(SM_YVIRTUALSCREEN) + GetSystemMetrics(SM_CYVIRTUALSCREEN)};
    const bool on_screen = r.left < screen.right && r.right > screen.left &&
                           r.top < screen.bottom && r.bottom > screen.top;
    if (!on_screen) return std::nullopt;
    return r;
}

// A holder still holds while it is a live window of a Zandrel's own class.
bool holder_alive(HWND holder)
{
    if (!holder || !IsWindow(holder)) return false;
    wchar_t name[16] = {};
    const int n = GetClassNameW(holder, name, static_cast<int>(sizeof name / sizeof name[0]));
    return n > 0 && lstrcmpW(name, kOurClass) == 0;
}

}  // namespace

bool Win32Desktop::remember_home(NativeId id, Rect outer, NativeId owner)
{
    HWND w = hwnd_of(id);
    HWND holder = hwnd_of(owner);
    if (!exists(id) || is_ours(w) || !ours(holder) || outer.empty() || parent(id) != 0) {
        return false;
    }
    if (outer.left < kMin || outer.top < kMin || outer.right > kMax || outer.bottom > kMax) {
        return false;
    }
    // Fails for a window of a program with a higher integrity level.
    if (!SetPropW(w, kHomeProp, reinterpret_cast<HANDLE>(pack(outer)))) return false;
    if (!SetPropW(w, kHolderProp, holder)) {
        RemovePropW(w, kHomeProp);
        return false;
    }
    m_homes[w] = outer;
    return true;
}

// Each window is placed and shown before the session may end its program,
// each change waited for a moment at most (a window that does not answer
// holds up nothing).
void Win32Desktop::put_back_held()
{
    for (const auto& [w, home] : m_homes) {
        if (!IsWindow(w)) continue;
        move(id_of(w), home);
        set_visible(id_of(w), true);
    }
}

void Win32Desktop::forget_home(NativeId id)
{
    HWND w = hwnd_of(id);
    m_homes.erase(w);
    if (!exists(id)) return;
    RemovePropW(w, kHomeProp);
    RemovePropW(w, kHolderProp);
}

std::vector<Desktop::Homecoming> Win32Desktop::restore_orphans()
{
    struct Found {
        HWND window;
        Rect outer;
    };
    std::vector<Found> orphans;
    auto visit = [](HWND w, LPARAM lp) -> BOOL {
        auto* list = reinterpret_cast<std::vector<Found>*>(lp);
        HANDLE home = GetPropW(w, kHomeProp);
        if (!home) return TRUE;
        if (holder_alive(static_cast<HWND>(GetPropW(w, kHolderProp)))) return TRUE;
        if (auto r = unpack(reinterpret_cast<uintptr_t>(home))) list->push_back(Found{w, *r});
        return TRUE;
    };
    EnumWindows(visit, reinterpret_cast<LPARAM>(&orphans));
    std::vector<Homecoming> done;
    for (const Found& f : orphans) {
        if (is_ours(f.window)) continue;
        forget_home(id_of(f.window));
        move(id_of(f.window), f.outer);
        set_visible(id_of(f.window), true);
        done.push_back(Homecoming{id_of(f.window), f.outer});
    }
    return done;
}

}  // namespace winsys::win32

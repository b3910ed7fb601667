// The window table: one 16-bit handle space for our windows, their controls and
// the foreign windows the core has met.
#include <array>
#include <memory>
#include <unordered_map>

#include "winsys/internal.h"

namespace winsys::core {

namespace {

constexpr size_t kSlots = 0x10000;
constexpr size_t kPageSlots = 0x100;

using Page = std::array<std::unique_ptr<WindowRecord>, kPageSlots>;

// The slots come in pages of 256 that are made when a handle in them is first
// handed out: handles rise from the bottom, so a run touches a few pages
// instead of half a megabyte of slots.
struct Table {
    std::array<std::unique_ptr<Page>, kSlots / kPageSlots> pages;
    std::unordered_map<NativeId, HWND> by_native;
    std::vector<HWND> top_levels;  // ours, in creation order
    // Handles are handed out in a rising sequence so that a handle the program
    // may still hold is not given to another window soon after.
    uint32_t next = 0x0010;
};

Table& table()
{
    static Table s_table;
    return s_table;
}

std::unique_ptr<WindowRecord>* slot(Table& t, uint32_t h)
{
    const std::unique_ptr<Page>& page = t.pages[h / kPageSlots];
    return page ? &(*page)[h % kPageSlots] : nullptr;
}

}  // namespace

WindowRecord* find(HWND hwnd)
{
    if (hwnd == 0) return nullptr;
    std::unique_ptr<WindowRecord>* s = slot(table(), hwnd);
    return s ? s->get() : nullptr;
}

WindowRecord* ours(HWND hwnd)
{
    WindowRecord* w = find(hwnd);
    return w && !w->foreign ? w : nullptr;
}

HWND allocate(std::unique_ptr<WindowRecord> record)
{
    Table& t = table();
    for (size_t tries = 0; tries < kSlots; ++tries) {
        uint32_t h = t.next;
        t.next = t.next >= 0xFFF0 ? 0x0010 : t.next + 1;  // 0xFFF0 and up are special values
        std::unique_ptr<Page>& page = t.pages[h / kPageSlots];
        if (!page) page = std::make_unique<Page>();
        std::unique_ptr<WindowRecord>& s = (*page)[h % kPageSlots];
        if (!s) {
            const bool top = !record->foreign && record->parent == 0;
            if (record->native) t.by_native[record->native] = static_cast<HWND>(h);
            s = std::move(record);
            if (top) t.top_levels.push_back(static_cast<HWND>(h));
            return static_cast<HWND>(h);
        }
    }
    return 0;
}

void release(HWND hwnd)
{
    Table& t = table();
    WindowRecord* w = find(hwnd);
    if (!w) return;
    if (w->native) {
        auto it = t.by_native.find(w->native);
        if (it != t.by_native.end() && it->second == hwnd) t.by_native.erase(it);
    }
    std::erase(t.top_levels, hwnd);
    slot(t, hwnd)->reset();
}

HWND foreign_handle(NativeId native)
{
    if (native == 0) return 0;
    Table& t = table();
    auto it = t.by_native.find(native);
    if (it != t.by_native.end()) return it->second;
    auto record = std::make_unique<WindowRecord>();
    record->foreign = true;
    record->native = native;
    return allocate(std::move(record));
}

HWND handle_of_native(NativeId native)
{
    auto it = table().by_native.find(native);
    return it == table().by_native.end() ? 0 : it->second;
}

const std::vector<HWND>& our_top_levels() { return table().top_levels; }

bool is_descendant(HWND ancestor, HWND hwnd)
{
    for (WindowRecord* w = ours(hwnd); w; w = ours(w->parent)) {
        if (hwnd == ancestor) return true;
        hwnd = w->parent;
    }
    return false;
}

HWND top_level_of(HWND hwnd)
{
    WindowRecord* w = ours(hwnd);
    while (w && w->parent) {
        hwnd = w->parent;
        w = ours(hwnd);
    }
    return w ? hwnd : 0;
}

void reset_handles()
{
    Table& t = table();
    for (auto& page : t.pages) page.reset();
    t.by_native.clear();
    t.top_levels.clear();
    t.next = 0x0010;
}

}  // namespace winsys::core

namespace winsys {

NativeId native_of(HWND hwnd)
{
    WindowRecord* w = core::find(hwnd);
    return w ? w->native : 0;
}

HWND handle_of(NativeId native) { return core::handle_of_native(native); }

}  // namespace winsys

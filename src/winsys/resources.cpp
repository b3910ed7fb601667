// Resources: the compiled resource modules of the program, looked up by number
// or by name, with decoded pictures cached per module.
#include <strings.h>

#include <cstring>
#include <map>

#include "winsys/internal.h"

namespace winsys::core {

namespace {

struct Resources {
    std::map<HINSTANCE, const res::Module*> modules;
    std::map<std::pair<HINSTANCE, int>, std::shared_ptr<Image>> bitmaps;
    // Icons are handles into this list (handle = index + 1).
    std::vector<std::shared_ptr<Image>> icons;
};

Resources& resources()
{
    static Resources s_resources;
    return s_resources;
}

// A resource named by number (MAKEINTRESOURCE) or by a text name.
bool is_number(LPCSTR name) { return reinterpret_cast<uintptr_t>(name) < 0x10000; }
int number_of(LPCSTR name) { return static_cast<int>(reinterpret_cast<uintptr_t>(name)); }

const res::ImageEntry* find_image(const res::ImageEntry* list, size_t count, LPCSTR name)
{
    for (size_t i = 0; i < count; ++i) {
        const res::ImageEntry& e = list[i];
        if (is_number(name) ? e.id == number_of(name) : (e.name && strcasecmp(e.name, name) == 0)) {
            return &e;
        }
    }
    return nullptr;
}

}  // namespace

const res::Module* module(HINSTANCE hinst)
{
    auto it = resources().modules.find(hinst);
    return it == resources().modules.end() ? nullptr : it->second;
}

void set_module(HINSTANCE hinst, const res::Module* m) { resources().modules[hinst] = m; }

const res::DialogTemplate* find_dialog(HINSTANCE hinst, LPCSTR name)
{
    const res::Module* m = module(hinst);
    if (!m || !name) return nullptr;
    for (size_t i = 0; i < m->dialog_count; ++i) {
        const res::DialogTemplate& d = m->dialogs[i];
        // Names are found in any letter case.
        if (is_number(name) ? d.id == number_of(name) : (d.name && strcasecmp(d.name, name) == 0)) {
            return &d;
        }
    }
    return nullptr;
}

const Image* bitmap(HINSTANCE hinst, int id)
{
    Resources& r = resources();
    auto key = std::make_pair(hinst, id);
    auto it = r.bitmaps.find(key);
    if (it != r.bitmaps.end()) return it->second.get();
    const res::Module* m = module(hinst);
    const res::ImageEntry* e =
        m ? find_image(m->bitmaps, m->bitmap_count, MAKEINTRESOURCE(id)) : nullptr;
    std::shared_ptr<Image> img = e ? Image::from_png(e->png, e->png_size) : nullptr;
    if (img && img->width() == 0) img = nullptr;
    r.bitmaps[key] = img;
    return img.get();
}

const Image* icon_image(HICON icon)
{
    Resources& r = resources();
    if (icon == 0 || icon > r.icons.size()) return nullptr;
    return r.icons[icon - 1].get();
}

void reset_resources() { resources() = Resources{}; }

}  // namespace winsys::core

using namespace winsys;

HICON LoadIcon(HINSTANCE hinst, LPCSTR lpszIcon)
{
    const res::Module* m = core::module(hinst);
    if (!m) return 0;
    const res::ImageEntry* e = core::find_image(m->icons, m->icon_count, lpszIcon);
    if (!e) return 0;
    std::shared_ptr<Image> img = Image::from_png(e->png, e->png_size);
    if (!img || img->width() == 0) return 0;
    auto& icons = core::resources().icons;
    icons.push_back(std::move(img));
    return static_cast<HICON>(icons.size());
}

HCURSOR LoadCursor(HINSTANCE /*hinst*/, LPCSTR lpszCursor)
{
    // Only the system arrow exists; the desktop draws it.
    return lpszCursor == IDC_ARROW ? 1 : 0;
}

int LoadString(HINSTANCE hinst, UINT idResource, LPSTR lpszBuffer, int cbBuffer)
{
    if (!lpszBuffer || cbBuffer <= 0) return 0;
    lpszBuffer[0] = '\0';
    const res::Module* m = core::module(hinst);
    if (!m) return 0;
    for (size_t i = 0; i < m->string_count; ++i) {
        if (m->strings[i].id == idResource) {
            CopyText_n(lpszBuffer, static_cast<size_t>(cbBuffer), m->strings[i].text);
            return static_cast<int>(strlen(lpszBuffer));
        }
    }
    return 0;
}

FARPROC MakeProcInstance(FARPROC lpProc, HINSTANCE /*hinst*/)
{
    // Procedures need no instance thunk here: the instance is the procedure.
    return lpProc;
}

void FreeProcInstance(FARPROC /*lpProc*/) {}

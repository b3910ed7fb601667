// Compiled resources: what the resource compiler writes as C++ data, and what the
// core looks up when a program loads a dialog, a string, an icon or a bitmap.
#pragma once

#include <cstddef>
#include <cstdint>

namespace winsys::res {

// One control line of a dialog template, in dialog units.
struct ControlTemplate {
    const char* class_name;  // "static", "BorShade", ... as written in the script
    const char* text;        // "" when the script gives none
    int id;                  // -1 for IDC_STATIC
    uint32_t style;          // WS_CHILD and WS_VISIBLE included as the script says
    int x, y, cx, cy;
};

struct DialogTemplate {
    const char* name;  // the template's name as written ("about"), or nullptr when it has a number
    int id;            // the number (1000), or -1 when it has a name
    uint32_t style;
    int x, y, cx, cy;        // dialog units
    const char* caption;     // "" when none
    const char* class_name;  // "" for the standard dialog class
    const ControlTemplate* controls;
    size_t control_count;
};

struct StringEntry {
    int id;
    const char* text;
};

// An icon or bitmap: the bytes of its PNG file, embedded at build time.
struct ImageEntry {
    const char* name;  // nullptr when it has a number
    int id;            // -1 when it has a name
    const unsigned char* png;
    size_t png_size;
};

// Everything one resource script holds.
struct Module {
    const DialogTemplate* dialogs;
    size_t dialog_count;
    const StringEntry* strings;
    size_t string_count;
    const ImageEntry* icons;
    size_t icon_count;
    const ImageEntry* bitmaps;
    size_t bitmap_count;
};

}  // namespace winsys::res

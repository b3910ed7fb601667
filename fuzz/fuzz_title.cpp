// Fuzzes window titles from the bytes a client writes to the title to what the
// program keeps: decoding (STRING, UTF8_STRING, COMPOUND_TEXT) to UTF-8, then
// GetWindowText into the program's title buffer, and the caption made of it. The
// decoded title is valid UTF-8; the text kept is whole characters on one line,
// at most 39 of them, within the buffer with its NUL, and the caption holds all
// of it.
//
// Input: the encoding (first byte, modulo 3), then the title's bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "ZANDREL.h"
#include "fuzz_check.h"
#include "winsys/core.h"
#include "winsys/sim/sim_desktop.h"
#include "winsys/x11/title.h"

extern const winsys::res::Module zandrel_resources;

namespace {

using winsys::x11::TextEncoding;

// A desktop with one foreign window, whose title each input sets.
struct Fixture {
    winsys::sim::SimDesktop desk;
    winsys::NativeId window = desk.add_window("fuzz", winsys::Rect{10, 10, 210, 110});
    HWND hwnd = 0;

    Fixture()
    {
        winsys::open(desk, zandrel_resources);
        hwnd = FindWindow(nullptr, "fuzz");
        FUZZ_CHECK(hwnd != 0);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Fixture s_fixture;
    if (size < 1) return 0;
    static const TextEncoding kEncodings[] = {TextEncoding::latin1, TextEncoding::utf8,
                                              TextEncoding::compound_text};
    const TextEncoding encoding = kEncodings[data[0] % 3];
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);

    // Whatever the client wrote, the decoded title is valid UTF-8.
    const std::string decoded = winsys::x11::decode_text(bytes, encoding);
    FUZZ_CHECK(fuzz::valid_utf8(decoded));

    // As the program reads the target's title and makes its captions of it.
    s_fixture.desk.set_title(s_fixture.window, decoded);
    const int cbTitle = GetWindowText(s_fixture.hwnd, lpWindowTitle, TITLE_CHARS);
    const size_t length = fuzz::bounded_length(lpWindowTitle, sizeof lpWindowTitle);
    FUZZ_CHECK(static_cast<size_t>(cbTitle) == length);
    FormatText(lpText, "Zandrel -> %s", lpWindowTitle);
    FUZZ_CHECK(std::string(lpText) == std::string("Zandrel -> ") + lpWindowTitle);

    // What is kept is valid, on one line, at most 39 characters, and empty only
    // when the title is; a title of plain text keeps its beginning unchanged.
    // A NUL in a title is a control character like the others.
    const std::string_view whole(decoded);
    const std::string_view kept(lpWindowTitle, length);
    auto plain = [](std::string_view t) {
        for (unsigned char c : t)
            if (c < 0x20 || c == 0x7F || c >= 0x80) return false;
        return true;
    };
    FUZZ_CHECK(fuzz::valid_utf8(kept));
    FUZZ_CHECK(fuzz::code_points(kept) <= 39);
    FUZZ_CHECK(kept.empty() == whole.empty());
    for (unsigned char c : kept) FUZZ_CHECK(c >= 0x20 && c != 0x7F);
    if (plain(whole)) FUZZ_CHECK(whole.substr(0, length) == kept);
    return 0;
}

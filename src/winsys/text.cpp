// Text services: the bounded copy, the %s-only formatter and upper-casing.
#include <cstdint>
#include <algorithm>
#include <cstring>

#include "winsys/utf8.h"
#include "winsys/winsys.h"

namespace {

// The longest prefix of `src` of at most `max` bytes that ends on a whole
// UTF-8 character.
size_t byte_prefix(const char* src, size_t len, size_t max)
{
    return winsys::utf8_prefix(std::string_view(src, len), SIZE_MAX, max);
}

}  // namespace

LPSTR CopyText_n(LPSTR lpszDest, size_t cbDest, LPCSTR lpszSrc)
{
    if (cbDest == 0) return lpszDest;
    const char* src = lpszSrc ? lpszSrc : "";
    size_t n = byte_prefix(src, std::strlen(src), cbDest - 1);
    std::memmove(lpszDest, src, n);
    lpszDest[n] = '\0';
    return lpszDest;
}

int FormatText_n(LPSTR lpszOut, size_t cbOut, LPCSTR lpszFormat, const LPCSTR* args, size_t nArgs)
{
    if (cbOut == 0) return 0;
    size_t used = 0;
    size_t next_arg = 0;
    const size_t room = cbOut - 1;
    bool full = false;
    // Appends as much of `s` as fits; once anything was cut, nothing more is added.
    // A cut steps back to the start of the character it fell in, which may have
    // begun in an earlier piece (an argument ending inside a character that the
    // format's next byte completes).
    auto put = [&](const char* s, size_t len) {
        if (full) return;
        const size_t n = std::min(len, room - used);
        std::memcpy(lpszOut + used, s, n);
        used += n;
        if (n == len) return;
        full = true;
        unsigned char next = static_cast<unsigned char>(s[n]);
        while (used > 0 && (next & 0xC0) == 0x80)
            next = static_cast<unsigned char>(lpszOut[--used]);
    };
    for (const char* p = lpszFormat ? lpszFormat : ""; *p && !full;) {
        if (p[0] == '%' && p[1] == 's') {
            const char* arg = next_arg < nArgs && args[next_arg] ? args[next_arg] : "";
            ++next_arg;
            put(arg, std::strlen(arg));
            p += 2;
        } else if (p[0] == '%' && p[1] == '%') {
            put("%", 1);
            p += 2;
        } else {
            // Any other text, a lone '%' included, is copied as it stands.
            const char* q = p + 1;
            while (*q && *q != '%') ++q;
            put(p, static_cast<size_t>(q - p));
            p = q;
        }
    }
    lpszOut[used] = '\0';
    return static_cast<int>(used);
}

LPSTR AnsiUpper(LPSTR lpsz)
{
    for (char* p = lpsz; p && *p; ++p) {
        if (*p >= 'a' && *p <= 'z') *p = static_cast<char>(*p - 'a' + 'A');
    }
    return lpsz;
}

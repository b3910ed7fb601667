// What the fuzzers check their results with: a failed check aborts, which
// libFuzzer reports as a crash with the input that caused it.
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#define FUZZ_CHECK(cond)                                                                  \
    do {                                                                                  \
        if (!(cond)) {                                                                    \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
            std::abort();                                                                 \
        }                                                                                 \
    } while (0)

namespace fuzz {

// The length of a NUL-terminated text in a buffer of `size` bytes; a text that
// fills the buffer without its NUL fails the check.
inline size_t bounded_length(const char* buffer, size_t size)
{
    const void* nul = std::memchr(buffer, '\0', size);
    FUZZ_CHECK(nul != nullptr);
    return static_cast<size_t>(static_cast<const char*>(nul) - buffer);
}

// The length of the UTF-8 sequence at `s[at]`, or 0 when none starts there: no
// overlong forms, no surrogates, nothing past U+10FFFF.
inline size_t utf8_sequence(std::string_view s, size_t at)
{
    auto b = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char c = b(at);
    size_t n = 0;
    unsigned char lo = 0x80, hi = 0xBF;  // the range of the second byte
    if (c < 0x80) return 1;
    if (c >= 0xC2 && c <= 0xDF)
        n = 2;
    else if (c >= 0xE0 && c <= 0xEF)
        n = 3, lo = c == 0xE0 ? 0xA0 : 0x80, hi = c == 0xED ? 0x9F : 0xBF;
    else if (c >= 0xF0 && c <= 0xF4)
        n = 4, lo = c == 0xF0 ? 0x90 : 0x80, hi = c == 0xF4 ? 0x8F : 0xBF;
    else
        return 0;
    if (at + n > s.size()) return 0;
    if (b(at + 1) < lo || b(at + 1) > hi) return 0;
    for (size_t i = 2; i < n; ++i) {
        if ((b(at + i) & 0xC0) != 0x80) return 0;
    }
    return n;
}

inline bool valid_utf8(std::string_view s)
{
    for (size_t i = 0; i < s.size();) {
        const size_t n = utf8_sequence(s, i);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

// The number of characters in valid UTF-8 text.
inline size_t code_points(std::string_view s)
{
    size_t count = 0;
    for (unsigned char c : s) count += (c & 0xC0) != 0x80;
    return count;
}

}  // namespace fuzz

// UTF-8 from outside: decoding one character at a time, replacing what is
// ill-formed, one-line titles and cuts at whole characters.
#include "winsys/utf8.h"

namespace winsys {

namespace {

constexpr char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD in UTF-8
constexpr size_t kReplacementBytes = sizeof kReplacement - 1;

// One step through UTF-8: the character at the front and how many bytes it
// takes, or, for an ill-formed sequence, the length of its maximal subpart
// (at least one byte) with `valid` false.
struct Step {
    char32_t code = 0;
    size_t length = 1;
    bool valid = false;
};

Step step_at(std::string_view s, size_t i)
{
    auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char lead = byte(i);
    if (lead < 0x80) return {lead, 1, true};
    size_t length = 0;
    char32_t code = 0;
    // The range the second byte must lie in; the others are 0x80-0xBF. These
    // bounds keep out overlong forms, surrogates and code points past U+10FFFF.
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0F;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return {0, 1, false};
    }
    for (size_t k = 1; k < length; ++k) {
        if (i + k >= s.size()) return {0, k, false};
        const unsigned char c = byte(i + k);
        const unsigned char lo = k == 1 ? low : 0x80;
        const unsigned char hi = k == 1 ? high : 0xBF;
        if (c < lo || c > hi) return {0, k, false};
        code = (code << 6) | (c & 0x3F);
    }
    return {code, length, true};
}

// What cannot stand on one line of a title: the C0 and C1 controls, DEL, and
// the line and paragraph separators.
bool breaks_the_line(char32_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029;
}

}  // namespace

std::string valid_utf8(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size();) {
        const Step s = step_at(bytes, i);
        if (s.valid) {
            out.append(bytes.substr(i, s.length));
        } else {
            out.append(kReplacement, kReplacementBytes);
        }
        i += s.length;
    }
    return out;
}

size_t utf8_prefix(std::string_view text, size_t max_chars, size_t max_bytes)
{
    size_t used = 0;
    for (size_t chars = 0; chars < max_chars && used < text.size(); ++chars) {
        const Step s = step_at(text, used);
        // An ill-formed subpart is passed over a byte at a time.
        const size_t length = s.valid ? s.length : 1;
        if (used + length > max_bytes) break;
        used += length;
    }
    return used;
}

std::string cut_title(std::string_view title, size_t max_chars, size_t max_bytes)
{
    std::string out;
    size_t chars = 0;
    bool in_break = false;  // the last character put out stands for a line break
    for (size_t i = 0; i < title.size() && chars < max_chars;) {
        const Step s = step_at(title, i);
        const bool breaks = s.valid && breaks_the_line(s.code);
        const std::string_view piece = breaks ? std::string_view(" ")
                                       : s.valid
                                           ? title.substr(i, s.length)
                                           : std::string_view(kReplacement, kReplacementBytes);
        i += s.length;
        if (breaks && in_break) continue;
        if (out.size() + piece.size() > max_bytes) break;
        out.append(piece);
        ++chars;
        in_break = breaks;
    }
    return out;
}

}  // namespace winsys

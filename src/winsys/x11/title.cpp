// Window titles: _NET_WM_NAME (UTF-8) where a client sets it, else WM_NAME in
// the encoding its type names, decoded to UTF-8.
#include "winsys/x11/title.h"

#include <algorithm>

#include "winsys/utf8.h"
#include "winsys/x11/x11_impl.h"

namespace winsys::x11 {

namespace {

// Titles longer than this (in 32-bit units) are cut; the program keeps far less.
constexpr uint32_t kTitleLongs = 1024;

constexpr unsigned char kEsc = 0x1B;
constexpr unsigned char kCsi = 0x9B;

void append_latin1(std::string& out, unsigned char c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// What a half of the code table shows in compound text.
enum class CharSet {
    ascii,         // GL: ISO 646 (ASCII)
    latin1_right,  // GR: the right half of ISO 8859-1
    other,         // a single-byte set we do not map
    other_double,  // a two-byte set (CJK) we do not map
};

}  // namespace

std::string latin1_to_utf8(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    for (char c : bytes) append_latin1(out, static_cast<unsigned char>(c));
    return out;
}

// ISO 2022 as compound text uses it: GL starts as ASCII and GR as the Latin-1
// right half; ESC ( F and ESC $ ( F designate GL, ESC ) F, ESC - F and
// ESC $ ) F designate GR; ESC % G ... ESC % @ wraps UTF-8.
std::string compound_text_to_utf8(std::string_view text)
{
    std::string out;
    CharSet gl = CharSet::ascii;
    CharSet gr = CharSet::latin1_right;
    bool utf8 = false;
    const size_t n = text.size();
    auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    for (size_t i = 0; i < n;) {
        const unsigned char c = byte(i);
        if (c == kEsc) {
            // ESC, intermediate bytes (0x20-0x2F), one final byte (0x30-0x7E).
            size_t j = i + 1;
            while (j < n && byte(j) >= 0x20 && byte(j) <= 0x2F) ++j;
            if (j >= n) break;
            if (byte(j) < 0x30 || byte(j) > 0x7E) {
                // No final byte: the escape is dropped and the byte read as text, so a
                // UTF-8 character after a stray ESC is kept whole.
                i = j;
                continue;
            }
            const std::string_view mid = text.substr(i + 1, j - i - 1);
            const char final = text[j];
            i = j + 1;
            if (mid == "%") {
                if (final == 'G') utf8 = true;
                if (final == '@') utf8 = false;
            } else if (mid == "%/" && i + 2 <= n) {
                // An extended segment: two length bytes, then that many bytes we skip.
                const size_t length = (byte(i) - 0x80) * 128u + (byte(i + 1) - 0x80);
                i = std::min(n, i + 2 + length);
            } else if (mid == "(") {
                gl = final == 'B' ? CharSet::ascii : CharSet::other;
            } else if (mid == ")") {
                gr = CharSet::other;
            } else if (mid == "-") {
                gr = final == 'A' ? CharSet::latin1_right : CharSet::other;
            } else if (mid == "$(" || mid == "$") {
                gl = CharSet::other_double;
            } else if (mid == "$)") {
                gr = CharSet::other_double;
            }
            continue;
        }
        if (utf8) {
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        if (c == kCsi) {
            // A control sequence (text direction): parameters up to a final byte.
            ++i;
            while (i < n && !(byte(i) >= 0x40 && byte(i) <= 0x7E)) ++i;
            ++i;
            continue;
        }
        if (c == '\t' || c == '\n') {
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0)) {
            ++i;  // other controls carry no text
            continue;
        }
        const CharSet set = c < 0x80 ? gl : gr;
        if (set == CharSet::other_double) {
            out += '?';
            i += 2;
            continue;
        }
        if (set == CharSet::ascii) {
            out += static_cast<char>(c);
        } else if (set == CharSet::latin1_right) {
            append_latin1(out, c);
        } else {
            out += '?';
        }
        ++i;
    }
    return valid_utf8(out);
}

std::string decode_text(std::string_view bytes, TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::latin1: return latin1_to_utf8(bytes);
    case TextEncoding::utf8: return valid_utf8(bytes);
    case TextEncoding::compound_text: return compound_text_to_utf8(bytes);
    }
    return std::string(bytes);
}

// --- Reading titles ------------------------------------------------------------------------

NameCookies X11Desktop::name_requests(xcb_window_t w)
{
    return NameCookies{
        xcb_get_property(m_c, 0, w, m_ewmh._NET_WM_NAME, m_ewmh.UTF8_STRING, 0, kTitleLongs),
        xcb_get_property(m_c, 0, w, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, kTitleLongs)};
}

std::optional<std::string> X11Desktop::name_replies(const NameCookies& cookies)
{
    auto net = reply(xcb_get_property_reply, cookies.net);
    auto wm = reply(xcb_get_property_reply, cookies.wm);
    if (!net || !wm) return std::nullopt;
    auto text_of = [](const xcb_get_property_reply_t* r) {
        return std::string_view(static_cast<const char*>(xcb_get_property_value(r)),
                                static_cast<size_t>(xcb_get_property_value_length(r)));
    };
    if (net->type == m_ewmh.UTF8_STRING && net->format == 8 && !text_of(net.get()).empty()) {
        return decode_text(text_of(net.get()), TextEncoding::utf8);
    }
    if (wm->format != 8) return std::string();
    TextEncoding encoding = TextEncoding::latin1;
    if (wm->type == m_ewmh.UTF8_STRING) encoding = TextEncoding::utf8;
    if (wm->type == m_atoms.compound_text) encoding = TextEncoding::compound_text;
    return decode_text(text_of(wm.get()), encoding);
}

std::optional<std::string> X11Desktop::title(NativeId id)
{
    if (Ours* o = ours(id)) return o->caption;
    const auto w = static_cast<xcb_window_t>(id);
    Foreign* f = meet(w);
    if (!f || !f->alive) return std::nullopt;
    auto t = name_replies(name_requests(w));
    if (!t) f->alive = false;
    return t;
}

}  // namespace winsys::x11

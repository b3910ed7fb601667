// The chiseled-grey faces of the dialog and its controls: light grey faces lit
// from the top-left (white highlights, dark grey shadows, black outlines),
// recessed panels, engraved grooves, push buttons, check boxes and diamonds.
#include "winsys/controls/faces.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace winsys::faces {

namespace {

using palette::black;
using palette::dark_grey;
using palette::green;
using palette::grey;
using palette::white;

constexpr int kMarkSize = 13;  // the check box's square and the radio button's diamond
constexpr int kTextGap = 5;    // from the mark to its text

Rect inset(Rect r, int by) { return {r.left + by, r.top + by, r.right - by, r.bottom - by}; }

Rect offset(Rect r, int dx, int dy)
{
    return {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

Rect intersect(Rect a, Rect b)
{
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
            std::min(a.bottom, b.bottom)};
}

// The text as it shows with prefix processing: "&x" is x, "&&" is "&".
std::string shown_text(std::string_view text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&' && ++i == text.size()) break;
        out += text[i];
    }
    return out;
}

// Width and height of the text as shown, one line.
Point shown_size(Painter& p, std::string_view text, FontWeight weight = FontWeight::normal)
{
    return p.text_size(shown_text(text), weight);
}

// A one-pixel raised or sunken edge along the inside of `r`: `lit` on the top and
// left, `shaded` on the bottom and right, which take the two far corners.
void edge(Painter& p, Rect r, Color lit, Color shaded)
{
    if (r.empty()) return;
    p.line({r.left, r.top}, {r.right - 2, r.top}, lit);
    p.line({r.left, r.top}, {r.left, r.bottom - 2}, lit);
    p.line({r.left, r.bottom - 1}, {r.right - 1, r.bottom - 1}, shaded);
    p.line({r.right - 1, r.top}, {r.right - 1, r.bottom - 1}, shaded);
}

// The classic disabled look of a picture: its ink turns dark grey over a white
// copy of itself one pixel down and to the right, on the plain face. The
// outline and bevel (three pixels) stay as they are.
std::shared_ptr<Image> embossed(const Image& face)
{
    constexpr int kBevel = 3;
    constexpr uint32_t kRgb = 0x00FFFFFF;
    const int w = face.width();
    const int h = face.height();
    std::vector<uint32_t> px(face.argb(), face.argb() + static_cast<size_t>(w) * h);
    std::vector<char> ink(px.size(), 0);
    auto at = [w](int x, int y) { return static_cast<size_t>(y) * w + x; };
    for (int y = kBevel; y < h - kBevel; ++y) {
        for (int x = kBevel; x < w - kBevel; ++x) {
            const uint32_t c = px[at(x, y)] & kRgb;
            ink[at(x, y)] = c != 0xC0C0C0 && c != 0xFFFFFF;
        }
    }
    for (int y = kBevel; y < h - kBevel; ++y) {
        for (int x = kBevel; x < w - kBevel; ++x) {
            const bool shadow = x > kBevel && y > kBevel && ink[at(x - 1, y - 1)];
            px[at(x, y)] = ink[at(x, y)] ? 0xFF808080u : shadow ? 0xFFFFFFFFu : 0xFFC0C0C0u;
        }
    }
    return Image::from_argb(px.data(), w, h, w * 4);
}

// The plain push button around a content block of `content` size: black outline
// with its corners left out, a two-pixel raised bevel or a sunken one while
// pressed, and the focus frame around the content. Returns where the content
// goes (moved one pixel down and right while pressed).
Rect plain_button(Painter& p, Rect r, ButtonState state, Point content)
{
    p.fill(r, grey);
    if (r.width() < 3 || r.height() < 3) return r;
    p.line({r.left + 1, r.top}, {r.right - 2, r.top}, black);
    p.line({r.left + 1, r.bottom - 1}, {r.right - 2, r.bottom - 1}, black);
    p.line({r.left, r.top + 1}, {r.left, r.bottom - 2}, black);
    p.line({r.right - 1, r.top + 1}, {r.right - 1, r.bottom - 2}, black);
    const Rect inside = inset(r, 1);
    const bool pressed = state == ButtonState::pressed;
    if (pressed) {
        p.line({inside.left, inside.top}, {inside.right - 1, inside.top}, dark_grey);
        p.line({inside.left, inside.top}, {inside.left, inside.bottom - 1}, dark_grey);
    } else {
        edge(p, inside, white, dark_grey);
        edge(p, inset(inside, 1), white, dark_grey);
    }
    const int shift = pressed ? 1 : 0;
    Rect area = inset(r, 3);
    Rect place{area.left + (area.width() - content.x) / 2,
               area.top + (area.height() - content.y) / 2, 0, 0};
    place.right = place.left + content.x;
    place.bottom = place.top + content.y;
    place = offset(place, shift, shift);
    if (state != ButtonState::normal) {
        Rect focus =
            intersect(Rect{place.left - 3, place.top - 1, place.right + 3, place.bottom + 1},
                      offset(inset(r, 3), shift, shift));
        p.dotted_frame(focus, black);
    }
    return place;
}

// The text of a check box or radio button right of its mark, vertically
// centred, with the focus frame around it.
void mark_text(Painter& p, Rect r, std::string_view text, bool focused, bool enabled)
{
    const Point size = shown_size(p, text);
    const int x = r.left + kMarkSize + kTextGap;
    const int top = r.top + (r.height() - size.y) / 2;
    p.text({x, top, r.right, top + size.y}, text, Align::left, enabled ? black : dark_grey);
    if (focused && !text.empty()) {
        p.dotted_frame(intersect({x - 2, top, x + size.x + 2, top + size.y}, r), black);
    }
}

}  // namespace

void dialog(Painter& p, Rect client)
{
    p.fill(client, grey);
    edge(p, client, white, dark_grey);
}

void shade(Painter& p, Rect r, int kind)
{
    if (r.empty()) return;
    switch (kind) {
    case 1: edge(p, r, dark_grey, white); break;
    case 2: {
        const int y = r.top + (r.height() - 2) / 2;
        p.line({r.left, y}, {r.right - 1, y}, dark_grey);
        p.line({r.left, y + 1}, {r.right - 1, y + 1}, white);
        break;
    }
    case 3: {
        const int x = r.left + (r.width() - 2) / 2;
        p.line({x, r.top}, {x, r.bottom - 1}, dark_grey);
        p.line({x + 1, r.top}, {x + 1, r.bottom - 1}, white);
        break;
    }
    default: break;
    }
}

void static_text(Painter& p, Rect r, std::string_view text, Align align, bool enabled)
{
    p.fill(r, grey);
    // Text from outside (a window title) is shown as it stands: no &-prefixes.
    p.text(r, text, align, enabled ? black : dark_grey, FontWeight::normal, false, Wrap::words);
}

void button(Painter& p, Rect r, const Image* face, ButtonState state, bool enabled,
            std::string_view text)
{
    if (face && face->width() > 0 && face->height() > 0) {
        if (enabled) {
            p.image(r, *face);
        } else {
            p.image(r, *embossed(*face));
        }
        return;
    }
    const ButtonState shown = enabled ? state : ButtonState::normal;
    const Rect place = plain_button(p, r, shown, shown_size(p, text));
    const int shift = shown == ButtonState::pressed ? 1 : 0;
    p.text({r.left + 2 + shift, place.top, r.right - 2 + shift, r.bottom - 2}, text, Align::center,
           enabled ? black : dark_grey);
}

void ok_button(Painter& p, Rect r, ButtonState state, bool enabled)
{
    // The tick: a short stroke down to the right, a long one up to the right,
    // three pixels thick.
    constexpr Point kTick[] = {{0, 4}, {3, 7}, {9, 1}, {9, 3}, {3, 9}, {0, 6}};
    constexpr int kTickWidth = 10, kTickHeight = 10, kGap = 4;
    const Point label = p.text_size("OK", FontWeight::bold);
    const Point content{kTickWidth + kGap + label.x, std::max(kTickHeight, label.y)};
    const Rect place = plain_button(p, r, enabled ? state : ButtonState::normal, content);
    const int tick_top = place.top + (content.y - kTickHeight) / 2;
    Point tick[std::size(kTick)];
    for (size_t i = 0; i < std::size(kTick); ++i) {
        tick[i] = {place.left + kTick[i].x, tick_top + kTick[i].y};
    }
    p.polygon(tick, static_cast<int>(std::size(tick)), enabled ? green : dark_grey);
    const int text_left = place.left + kTickWidth + kGap;
    const int text_top = place.top + (content.y - label.y) / 2;
    p.text({text_left, text_top, r.right - 2, r.bottom - 2}, "OK", Align::left,
           enabled ? black : dark_grey, FontWeight::bold, false);
}

void check_box(Painter& p, Rect r, std::string_view text, bool checked, bool focused, bool pressed,
               bool enabled)
{
    p.fill(r, grey);
    const int top = r.top + (r.height() - kMarkSize) / 2;
    const Rect box{r.left, top, r.left + kMarkSize, top + kMarkSize};
    edge(p, box, dark_grey, white);
    edge(p, inset(box, 1), black, grey);
    const Rect inside = inset(box, 2);
    p.fill(inside, pressed || !enabled ? grey : white);
    if (checked) {
        // A check mark three pixels thick in the 9 x 9 inside.
        constexpr Point kTick[] = {{1, 3}, {3, 5}, {7, 1}, {7, 3}, {3, 7}, {1, 5}};
        Point tick[std::size(kTick)];
        for (size_t i = 0; i < std::size(kTick); ++i) {
            tick[i] = {inside.left + kTick[i].x, inside.top + kTick[i].y};
        }
        p.polygon(tick, static_cast<int>(std::size(tick)), enabled ? black : dark_grey);
    }
    mark_text(p, r, text, focused, enabled);
}

void radio_button(Painter& p, Rect r, std::string_view text, bool checked, bool focused,
                  bool pressed, bool enabled)
{
    p.fill(r, grey);
    constexpr int kHalf = kMarkSize / 2;
    const Point c{r.left + kHalf, r.top + (r.height() - kMarkSize) / 2 + kHalf};
    const Point left{c.x - kHalf, c.y}, top{c.x, c.y - kHalf};
    const Point right{c.x + kHalf, c.y}, bottom{c.x, c.y + kHalf};
    const Point inner[] = {{c.x - kHalf + 1, c.y},
                           {c.x, c.y - kHalf + 1},
                           {c.x + kHalf - 1, c.y},
                           {c.x, c.y + kHalf - 1}};
    p.polygon(inner, 4, pressed ? dark_grey : grey);
    // Sunken like the check box: shadow on the upper edges with a black line
    // inside it, highlight on the lower edges.
    p.line(inner[0], inner[1], black);
    p.line(inner[1], inner[2], black);
    p.line(left, top, dark_grey);
    p.line(top, right, dark_grey);
    p.line(right, bottom, white);
    p.line(bottom, left, white);
    if (checked) {
        const Point dot[] = {{c.x - 2, c.y}, {c.x, c.y - 2}, {c.x + 2, c.y}, {c.x, c.y + 2}};
        p.polygon(dot, 4, enabled ? black : dark_grey);
    }
    mark_text(p, r, text, focused, enabled);
}

}  // namespace winsys::faces

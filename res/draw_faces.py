#!/usr/bin/python3
"""Draws Zandrel's pictures: the three faces of each bitmap button and the
program icon, as 16-colour palette PNGs next to this script.

Run it by hand after changing a picture and commit the PNGs; the build only
embeds them. Needs PIL (Debian's python3-pil) and DejaVu fonts (fonts-dejavu-core).

Faces are numbered from the button's control ID: 1000 + id normal, 3000 + id
focused (dotted frame), 5000 + id pressed (sunken, content moved 1 px down-right).
"""

import os
import sys

from PIL import Image, ImageDraw, ImageFont

HERE = os.path.dirname(os.path.abspath(__file__))
FONT_DIRS = ["/usr/share/fonts/truetype/dejavu", "/usr/share/fonts/dejavu"]

# The 16 classic VGA colours, in their usual order; drawing uses these indices.
PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
BLACK, DARK_RED, DARK_GREEN, OLIVE, NAVY, PURPLE, TEAL, LIGHT_GREY = range(8)
DARK_GREY, RED, GREEN, YELLOW, BLUE, MAGENTA, CYAN, WHITE = range(8, 16)

NORMAL, FOCUSED, PRESSED = "normal", "focused", "pressed"
FACE_BASE = {NORMAL: 1000, FOCUSED: 3000, PRESSED: 5000}


def font(size):
    for d in FONT_DIRS:
        path = os.path.join(d, "DejaVuSans-Bold.ttf")
        if os.path.exists(path):
            return ImageFont.truetype(path, size)
    sys.exit("draw_faces.py: DejaVu Sans Bold not found (install fonts-dejavu-core)")


def new_image(width, height, fill):
    img = Image.new("P", (width, height), fill)
    img.putpalette([c for rgb in PALETTE for c in rgb])
    return img


def new_draw(img):
    draw = ImageDraw.Draw(img)
    draw.fontmode = "1"  # no anti-aliasing: every pixel is one of the 16 colours
    return draw


def save(img, name, transparent=None):
    extra = {} if transparent is None else {"transparency": transparent}
    img.save(os.path.join(HERE, name), bits=4, optimize=False, **extra)


# ---- Button faces --------------------------------------------------------------------


def button_frame(draw, w, h, state):
    """Black outer frame with its corner pixels cut off, and the bevel inside it."""
    draw.rectangle([0, 0, w - 1, h - 1], outline=BLACK)
    for x, y in [(0, 0), (w - 1, 0), (0, h - 1), (w - 1, h - 1)]:
        draw.point((x, y), fill=LIGHT_GREY)
    if state == PRESSED:
        # Sunken: a shadow along the top and left edges, no highlight.
        draw.line([1, 1, w - 2, 1], fill=DARK_GREY)
        draw.line([1, 1, 1, h - 2], fill=DARK_GREY)
        return
    # Raised: two pixels of highlight at the top-left, two of shadow at the bottom-right.
    for i in (1, 2):
        draw.line([1, i, w - 1 - i, i], fill=WHITE)
        draw.line([i, 1, i, h - 1 - i], fill=WHITE)
        draw.line([i, h - 1 - i, w - 2, h - 1 - i], fill=DARK_GREY)
        draw.line([w - 1 - i, i, w - 1 - i, h - 2], fill=DARK_GREY)


def focus_frame(draw, box):
    """A dotted black rectangle: every other pixel along each edge."""
    x0, y0, x1, y1 = box
    for x in range(x0, x1 + 1, 2):
        draw.point((x, y0), fill=BLACK)
        draw.point((x, y1), fill=BLACK)
    for y in range(y0, y1 + 1, 2):
        draw.point((x0, y), fill=BLACK)
        draw.point((x1, y), fill=BLACK)


def text_size(draw, text, f):
    left, top, right, bottom = draw.textbbox((0, 0), text, font=f)
    return right - left, bottom - top, left, top


def draw_text(draw, x, y, text, f, fill):
    """Draws text with the top-left of its ink at (x, y)."""
    _, _, left, top = text_size(draw, text, f)
    draw.text((x - left, y - top), text, font=f, fill=fill)


def big_letter(letter, colour):
    """A large coloured initial; returns (width, height, gap to the text, painter)."""
    f = font(27)

    def paint(draw, x, y):
        draw_text(draw, x, y, letter, f, colour)

    probe = new_draw(new_image(1, 1, LIGHT_GREY))
    w, h, _, _ = text_size(probe, letter, f)
    return w, h, 1, paint


def down_triangle():
    w, h = 15, 11

    def paint(draw, x, y):
        draw.polygon([(x, y), (x + w - 1, y), (x + (w - 1) // 2, y + h - 1)],
                     fill=NAVY, outline=BLACK)

    return w, h, 4, paint


def exclamation():
    w, h = 7, 21

    def paint(draw, x, y):
        # A bar narrowing towards the foot, and a square dot, outlined in black.
        draw.polygon([(x, y), (x + w - 1, y), (x + w - 2, y + 13), (x + 1, y + 13)],
                     fill=DARK_GREEN, outline=BLACK)
        draw.rectangle([x + 1, y + 16, x + w - 2, y + h - 1], fill=DARK_GREEN, outline=BLACK)

    return w, h, 3, paint


def face(size, picture, lines, state):
    """One face: picture at the left, the text lines beside it, centred as a block."""
    w, h = size
    img = new_image(w, h, LIGHT_GREY)
    draw = new_draw(img)
    button_frame(draw, w, h, state)

    small = font(11)
    pw, ph, gap_x, paint = picture
    line_h = [text_size(draw, t, small)[1] for t in lines]
    line_w = [text_size(draw, t, small)[0] for t in lines]
    leading = 3
    text_w = max(line_w)
    text_h = sum(line_h) + leading * (len(lines) - 1)
    block_w = pw + gap_x + text_w
    block_h = max(ph, text_h)
    shift = 1 if state == PRESSED else 0
    x0 = (w - block_w) // 2 + shift
    y0 = (h - block_h) // 2 + shift

    paint(draw, x0, y0 + (block_h - ph) // 2)
    tx = x0 + pw + gap_x
    if len(lines) == 1:
        # One line sits on the baseline of the big picture, so the initial and the
        # rest read as one word.
        ty = y0 + (block_h + ph) // 2 - line_h[0]
        draw_text(draw, tx, ty, lines[0], small, BLACK)
    else:
        ty = y0 + (block_h - text_h) // 2
        for t, lh in zip(lines, line_h):
            draw_text(draw, tx, ty, t, small, BLACK)
            ty += lh + leading

    if state != NORMAL:
        focus_frame(draw, (x0 - 2, y0 - 3, x0 + block_w + 1, y0 + block_h + 2))
    return img


BUTTONS = [
    # control ID, size in pixels, picture, text lines
    (201, (91, 39), lambda: big_letter("U", BLUE), ["nattach"]),
    (202, (63, 39), lambda: big_letter("C", RED), ["lose"]),
    (207, (63, 39), down_triangle, ["Mini", "mize"]),
    (208, (63, 39), exclamation, ["About"]),
]


# ---- The program icon ------------------------------------------------------------------

ARROW = [
    "X",
    "XX",
    "X.X",
    "X..X",
    "X...X",
    "X....X",
    "X.....X",
    "X......X",
    "X.......X",
    "X........X",
    "X.....XXXXX",
    "X..X..X",
    "X.X X..X",
    "XX  X..X",
    "X    X..X",
    "     X..X",
    "      X..X",
    "      X..X",
    "       XX",
]


def small_window(draw, x, y, w, h):
    """An application window: black frame, navy title bar, white client area."""
    draw.rectangle([x, y, x + w - 1, y + h - 1], fill=WHITE, outline=BLACK)
    draw.rectangle([x + 1, y + 1, x + w - 2, y + 7], fill=NAVY)
    draw.line([x + 1, y + 8, x + w - 2, y + 8], fill=BLACK)
    # System-menu box at the left of the title bar, a minimise box at the right.
    draw.rectangle([x + 1, y + 1, x + 7, y + 7], fill=LIGHT_GREY, outline=BLACK)
    draw.line([x + 3, y + 4, x + 5, y + 4], fill=BLACK)
    draw.rectangle([x + w - 8, y + 1, x + w - 2, y + 7], fill=LIGHT_GREY, outline=BLACK)
    draw.point((x + w - 5, y + 5), fill=BLACK)
    # A few lines of "text" in the client area.
    for i, length in enumerate([w - 8, w - 12, w - 10]):
        ty = y + 13 + 4 * i
        if ty < y + h - 2:
            draw.line([x + 4, ty, x + 4 + length - 1, ty], fill=DARK_GREY)


def draw_icon():
    transparent = MAGENTA  # a colour no part of the picture uses
    img = new_image(64, 64, transparent)
    draw = new_draw(img)
    # Where the window was: a dotted outline, the cursor just inside it.
    focus_frame(draw, (2, 40, 29, 61))
    # The window, jumped away up and to the right.
    small_window(draw, 34, 2, 28, 24)
    # Motion lines in the gap between the old place and the new one.
    for (x0, y0, x1, y1) in [(20, 34, 27, 27), (26, 37, 33, 30), (32, 40, 39, 33)]:
        draw.line([x0, y0, x1, y1], fill=BLACK, width=2)
    # The mouse arrow, its tip where the window used to be.
    ax, ay = 10, 43
    for dy, row in enumerate(ARROW):
        for dx, c in enumerate(row):
            if c == "X":
                draw.point((ax + dx, ay + dy), fill=BLACK)
            elif c == ".":
                draw.point((ax + dx, ay + dy), fill=WHITE)
    return img, transparent


def main():
    for control_id, size, picture, lines in BUTTONS:
        for state, base in FACE_BASE.items():
            save(face(size, picture(), lines, state), "face_%d.png" % (base + control_id))
    icon, transparent = draw_icon()
    save(icon, "zandrel.png", transparent)


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Draws Kleevo's pixel-art pictures and writes them next to this script.

    python3 assets/draw_pictures.py

Writes titlebar.png, buttons.png, grip.png and the program icon
(kleevo-16/32/48/256.png, kleevo.ico): what the build uses. Everything is drawn
pixel by pixel; bigger icon sizes are whole-number nearest-neighbour
enlargements of the small hand-drawn ones, so nothing is ever blurred.
Only the Python standard library is used.
"""

import os
import struct
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))

CLEAR = (0, 0, 0, 0)
BLACK = (0, 0, 0, 255)
YELLOW = (255, 255, 0, 255)


def grey(level, alpha=255):
    return (level, level, level, alpha)


INK = grey(51)         # frames and lettering
FACE = grey(204)       # button faces
LIGHT_DOT = grey(153)  # the two greys of the dotted ground
DARK_DOT = grey(102)
SPECK = LIGHT_DOT      # specks on the button faces


class Picture:
    """An RGBA pixel grid, fully transparent to begin with."""

    def __init__(self, width, height, fill=CLEAR):
        self.width = width
        self.height = height
        self.rows = [[fill] * width for _ in range(height)]

    def __getitem__(self, xy):
        x, y = xy
        return self.rows[y][x]

    def __setitem__(self, xy, colour):
        x, y = xy
        if 0 <= x < self.width and 0 <= y < self.height:
            self.rows[y][x] = colour

    def rect(self, x0, y0, x1, y1, colour):
        """Fills the rectangle with corners (x0, y0) and (x1, y1), inclusive."""
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self[x, y] = colour

    def frame(self, x0, y0, x1, y1, colour):
        """Draws a one-pixel outline with corners (x0, y0) and (x1, y1)."""
        for x in range(x0, x1 + 1):
            self[x, y0] = colour
            self[x, y1] = colour
        for y in range(y0, y1 + 1):
            self[x0, y] = colour
            self[x1, y] = colour

    def stamp(self, x0, y0, rows, colour):
        """Sets the pixels marked '#' in a list of text rows."""
        for dy, row in enumerate(rows):
            for dx, mark in enumerate(row):
                if mark == '#':
                    self[x0 + dx, y0 + dy] = colour

    def scaled(self, factor):
        """A nearest-neighbour enlargement by a whole number."""
        big = Picture(self.width * factor, self.height * factor)
        big.rows = [[c for c in row for _ in range(factor)]
                    for row in self.rows for _ in range(factor)]
        return big


# --- file formats -----------------------------------------------------------

def png_bytes(pic):
    def chunk(kind, data):
        body = kind + data
        return struct.pack('>I', len(data)) + body + struct.pack('>I', zlib.crc32(body))

    raw = bytearray()
    for row in pic.rows:
        raw.append(0)  # no filter
        for pixel in row:
            raw.extend(pixel)
    header = struct.pack('>IIBBBBB', pic.width, pic.height, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return (b'\x89PNG\r\n\x1a\n'
            + chunk(b'IHDR', header)
            + chunk(b'IDAT', zlib.compress(bytes(raw), 9))
            + chunk(b'IEND', b''))


def dib_bytes(pic):
    """An icon image in the classic bitmap form: 32-bit BGRA rows bottom-up,
    followed by the 1-bit transparency mask that older readers still expect."""
    w, h = pic.width, pic.height
    header = struct.pack('<IiiHHIIiiII', 40, w, h * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    colour = bytearray()
    for row in reversed(pic.rows):
        for r, g, b, a in row:
            colour.extend((b, g, r, a))
    mask = bytearray()
    stride = (w + 31) // 32 * 4
    for row in reversed(pic.rows):
        bits = bytearray(stride)
        for x, pixel in enumerate(row):
            if pixel[3] == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask.extend(bits)
    return header + bytes(colour) + bytes(mask)


def ico_bytes(pics):
    """A Windows icon holding every given picture. The 256-pixel one is
    stored as PNG, the small ones as bitmaps, which every reader accepts."""
    images = [png_bytes(p) if p.width >= 256 else dib_bytes(p) for p in pics]
    out = bytearray(struct.pack('<HHH', 0, 1, len(pics)))
    offset = 6 + 16 * len(pics)
    for pic, data in zip(pics, images):
        out += struct.pack('<BBBBHHII', pic.width % 256, pic.height % 256, 0, 0,
                           1, 32, len(data), offset)
        offset += len(data)
    for data in images:
        out += data
    return bytes(out)


# --- the dotted ground --------------------------------------------------------

def dot_at(x, y):
    """The grey of the dotted ground at (x, y), or None where it is bare.
    Every third pixel carries a dot, shifted by one on each row so the dots
    run in diagonals; the two greys take turns row by row, so they alternate
    along each diagonal as well."""
    if (x + y) % 3:
        return None
    return LIGHT_DOT if y % 2 == 0 else DARK_DOT


# --- the title strip ----------------------------------------------------------

# A small pixel font: capitals and ascenders are 7 pixels tall, the other
# lower-case letters 5. Each glyph lists its rows from the top of the capitals.
GLYPHS = {
    'K': ['#...#',
          '#..#.',
          '#.#..',
          '##...',
          '#.#..',
          '#..#.',
          '#...#'],
    'Z': ['#####',
          '....#',
          '...#.',
          '..#..',
          '.#...',
          '#....',
          '#####'],
    'l': ['##.',
          '.#.',
          '.#.',
          '.#.',
          '.#.',
          '.#.',
          '..#'],
    'i': ['#',
          '.',
          '#',
          '#',
          '#',
          '#',
          '#'],
    'e': ['',
          '',
          '.##.',
          '#..#',
          '####',
          '#...',
          '.###'],
    'o': ['',
          '',
          '.##.',
          '#..#',
          '#..#',
          '#..#',
          '.##.'],
    'v': ['',
          '',
          '#...#',
          '#...#',
          '.#.#.',
          '.#.#.',
          '..#..'],
    'r': ['',
          '',
          '#.##',
          '##..',
          '#...',
          '#...',
          '#...'],
}
LETTER_GAP = 1
WORD_GAP = 3

TITLE = 'Kleevo Zeriv'
TITLE_LEFT = 2  # first pixel column of the lettering
TITLE_TOP = 2   # top row of the capitals: 2 + 7 + 2 = 11


def lettering_width(text):
    width = 0
    for i, ch in enumerate(text):
        if i:
            width += LETTER_GAP
        width += WORD_GAP if ch == ' ' else max(len(r) for r in GLYPHS[ch])
    return width


def draw_lettering(pic, x, y, text, colour):
    for i, ch in enumerate(text):
        if i:
            x += LETTER_GAP
        if ch == ' ':
            x += WORD_GAP
            continue
        rows = GLYPHS[ch]
        pic.stamp(x, y, rows, colour)
        x += max(len(r) for r in rows)


def draw_titlebar():
    pic = Picture(500, 11)
    # Keep a clear pixel around the lettering so it reads cleanly.
    bare_until = TITLE_LEFT + lettering_width(TITLE) + 1
    for y in range(pic.height):
        for x in range(bare_until + 1, pic.width):
            colour = dot_at(x, y)
            if colour:
                pic[x, y] = colour
    draw_lettering(pic, TITLE_LEFT, TITLE_TOP, TITLE, INK)
    return pic


# --- the two buttons ----------------------------------------------------------

# buttons.png is split at half its width: the star on the left 13 columns,
# the cross on the right 13. Each 10 x 10 button sits one column into its
# half, so both halves look alike and the three clear columns between the
# buttons (11..13) straddle the split. The bottom row stays clear.
BUTTON = 10
BUTTON_LEFT = 1
BUTTON_TOP = 0

STAR = ['..#..',
        '..#..',
        '#####',
        '.###.',
        '.###.',
        '##.##']

CROSS = ['#....#',
         '##..##',
         '.####.',
         '.####.',
         '##..##',
         '#....#']

# Specks on the face, relative to the button's corner; they sit in the
# corners of the face, clear of the symbols.
SPECKS = [(1, 1), (8, 3), (3, 8), (8, 8)]


def draw_button(pic, x0, y0, symbol):
    pic.rect(x0, y0, x0 + BUTTON - 1, y0 + BUTTON - 1, FACE)
    pic.frame(x0, y0, x0 + BUTTON - 1, y0 + BUTTON - 1, INK)
    for dx, dy in SPECKS:
        pic[x0 + dx, y0 + dy] = SPECK
    w = max(len(r) for r in symbol)
    pic.stamp(x0 + (BUTTON - w) // 2, y0 + (BUTTON - len(symbol)) // 2, symbol, BLACK)


def draw_buttons():
    pic = Picture(26, 11)
    half = pic.width // 2
    draw_button(pic, BUTTON_LEFT, BUTTON_TOP, STAR)
    draw_button(pic, half + BUTTON_LEFT, BUTTON_TOP, CROSS)
    return pic


# --- the corner grip ----------------------------------------------------------

def draw_grip():
    pic = Picture(6, 7)
    w, h = pic.width, pic.height
    for y in range(h):
        # The edge runs from the lower-left to the upper-right corner; with
        # seven rows over six columns it takes one short vertical step midway.
        edge = round((h - 1 - y) * (w - 1) / (h - 1))
        pic[edge, y] = BLACK
        for x in range(edge + 1, w):
            pic[x, y] = LIGHT_DOT if (x + y) % 2 == 0 else DARK_DOT
    return pic


# --- the program icon ----------------------------------------------------------

SHADOW = (0, 0, 0, 72)
WRITING = grey(153)

SMALL_STAR = ['..#..',
              '..#..',
              '#####',
              '.###.',
              '.#.#.']

SMALL_CROSS = ['#...#',
               '.#.#.',
               '..#..',
               '.#.#.',
               '#...#']

# How the icon is laid out at each size it is drawn at: the shadow's offset,
# the last row of the dotted strip, the buttons' size, top row and left
# columns, the symbols and specks on them, and a few lines of writing on the
# note as (row, first column, last column).
ICON_LAYOUTS = {
    16: dict(shadow=1, strip=5, button=3, top=2, lefts=(6, 10), symbols=None, specks=[],
             writing=[(8, 2, 11), (10, 2, 12), (12, 2, 8)]),
    32: dict(shadow=2, strip=11, button=9, top=2, lefts=(9, 19),
             symbols=(SMALL_STAR, SMALL_CROSS), specks=[(1, 1), (7, 6)],
             writing=[(15, 3, 22), (18, 3, 25), (21, 3, 19), (24, 3, 23)]),
}


def draw_icon(size):
    """The program icon drawn natively at 16 or 32 pixels: a yellow note with
    its dotted strip and two buttons, casting a soft shadow."""
    lay = ICON_LAYOUTS[size]
    pic = Picture(size, size)
    edge = size - 1 - lay['shadow']  # the note's right and bottom edge
    pic.rect(lay['shadow'], lay['shadow'], size - 1, size - 1, SHADOW)
    pic.rect(0, 0, edge, edge, YELLOW)
    pic.frame(0, 0, edge, edge, INK)

    n, top = lay['button'], lay['top']
    keep = 1  # the dots keep a pixel's distance from the buttons
    for y in range(1, lay['strip'] + 1):
        for x in range(1, edge):
            near = any(left - keep <= x <= left + n - 1 + keep and
                       top - keep <= y <= top + n - 1 + keep
                       for left in lay['lefts'])
            colour = dot_at(x, y)
            if colour and not near:
                pic[x, y] = colour
    for y, x0, x1 in lay['writing']:
        pic.rect(x0, y, x1, y, WRITING)
    for i, left in enumerate(lay['lefts']):
        pic.rect(left, top, left + n - 1, top + n - 1, FACE)
        pic.frame(left, top, left + n - 1, top + n - 1, INK)
        for dx, dy in lay['specks']:
            pic[left + dx, top + dy] = SPECK
        if lay['symbols']:
            symbol = lay['symbols'][i]
            pic.stamp(left + (n - len(symbol[0])) // 2, top + (n - len(symbol)) // 2,
                      symbol, BLACK)
    return pic


# --- output ------------------------------------------------------------------

def main():
    out = sys.argv[1] if len(sys.argv) > 1 else HERE
    small, medium = draw_icon(16), draw_icon(32)
    icons = {16: small, 32: medium, 48: small.scaled(3), 256: medium.scaled(8)}

    files = {
        'titlebar.png': draw_titlebar(),
        'buttons.png': draw_buttons(),
        'grip.png': draw_grip(),
    }
    for size, pic in icons.items():
        files['kleevo-%d.png' % size] = pic

    for name, pic in files.items():
        with open(os.path.join(out, name), 'wb') as f:
            f.write(png_bytes(pic))
    with open(os.path.join(out, 'kleevo.ico'), 'wb') as f:
        f.write(ico_bytes([icons[s] for s in sorted(icons)]))


if __name__ == '__main__':
    main()

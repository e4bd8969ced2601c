"""Reads the screen dumps of xwd (ZPixmap, 24/32 bits), writes them as PNG and reads PNG
pictures back."""

import struct
import zlib


def read_xwd(path):
    """Returns (width, height, rows) with rows a list of bytes objects of RGB triples."""
    with open(path, "rb") as f:
        data = f.read()
    fields = struct.unpack(">25I", data[:100])
    header_size, _version, pixmap_format, depth, width, height = fields[:6]
    byte_order = fields[7]
    bits_per_pixel = fields[11]
    bytes_per_line = fields[12]
    red_mask, green_mask, blue_mask = fields[14:17]
    ncolors = fields[19]
    if pixmap_format != 2 or bits_per_pixel not in (24, 32) or depth < 24:
        raise ValueError(f"unsupported xwd: format {pixmap_format}, {bits_per_pixel} bpp")
    offset = header_size + ncolors * 12
    order = "<" if byte_order == 0 else ">"

    def shift(mask):
        return (mask & -mask).bit_length() - 1

    shifts = [shift(red_mask), shift(green_mask), shift(blue_mask)]
    size = bits_per_pixel // 8
    if all(s % 8 == 0 for s in shifts):
        # Whole bytes per channel (the usual 24-bit TrueColor): the channels are sliced out
        # of each line at once, which keeps a screen dump cheap enough to poll.
        if order == "<":
            picks = [s // 8 for s in shifts]
        else:
            picks = [size - 1 - s // 8 for s in shifts]
        rows = []
        for y in range(height):
            start = offset + y * bytes_per_line
            line = data[start:start + width * size]
            row = bytearray(3 * width)
            for channel, pick in enumerate(picks):
                row[channel::3] = line[pick::size]
            rows.append(bytes(row))
        return width, height, rows
    rows = []
    for y in range(height):
        start = offset + y * bytes_per_line
        line = data[start:start + width * size]
        pixels = [int.from_bytes(line[i:i + size], "little" if order == "<" else "big")
                  for i in range(0, width * size, size)]
        row = bytearray()
        for p in pixels:
            row += bytes(((p >> s) & 0xFF) for s in shifts)
        rows.append(bytes(row))
    return width, height, rows


def write_png(path, width, height, rows):
    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body
                + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))

    raw = b"".join(b"\x00" + row for row in rows)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 6)))
        f.write(chunk(b"IEND", b""))


def distinct_colours(rows, step=7):
    """How many different colours a sample of the picture holds."""
    seen = set()
    for row in rows[::step]:
        for x in range(0, len(row) - 2, 3 * step):
            seen.add(row[x:x + 3])
    return len(seen)


def read_png(path):
    """(width, height, rows): rows of gray levels 0..255, one list per pixel row. Handles the
    8-bit gray, RGB and RGBA pictures a PNG writer produces for an opaque picture."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise AssertionError(f"{path} is not a PNG file")
    pos, idat, header = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if zlib.crc32(kind + body) != struct.unpack(">I", data[pos + 8 + length:pos + 12 + length])[0]:
            raise AssertionError(f"{path}: bad CRC in chunk {kind}")
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            break
        pos += 12 + length
    width, height, depth, color, _, _, interlace = header
    channels = {0: 1, 2: 3, 4: 2, 6: 4}[color]
    if depth != 8 or interlace != 0:
        raise AssertionError(f"{path}: depth {depth}, interlace {interlace} not handled")
    raw = zlib.decompress(idat)
    stride = width * channels
    previous = bytearray(stride)
    rows = []
    for y in range(height):
        start = y * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = previous[i]
            c = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + a) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + b) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 0xFF
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 0xFF
        gray_channels = 1 if color in (0, 4) else 3
        rows.append([sum(line[x * channels:x * channels + gray_channels]) // gray_channels
                     for x in range(width)])
        previous = line
    return width, height, rows

#!/usr/bin/env python3
"""Counts the frames of a DOSBox video capture (ZMBV in AVI) that differ from the one before.

  dosbox_video.py CAPTURE.avi [FROM]     prints: frames N changed M rate R
  (FROM: seconds into the capture where counting starts, default 0)
  dosbox_video.py --last CAPTURE.avi FILE.png   the capture's last frame as a picture

DOSBox writes one video chunk per emulated display frame, at the display's refresh rate
(the AVI's stream rate). A ZMBV delta frame is a zlib stream of block motion vectors and XOR
data against the previous frame: the frame equals the previous one exactly when it has no
palette change and its vectors and XOR data leave every pixel as it was (decoded here in
full, key frames too, so a key frame that repeats the picture is no change). An empty chunk
is a repeated frame. So changed frames per (frames / rate) seconds is how many new pictures a
second the program showed.
"""

import os
import struct
import sys
import zlib


def chunks(data, start, end):
    i = start
    while i + 8 <= end:
        tag = data[i:i + 4]
        size, = struct.unpack("<I", data[i + 4:i + 8])
        yield tag, i + 8, size
        i += 8 + size + (size & 1)


def frames(path):
    data = open(path, "rb").read()
    if data[:4] != b"RIFF" or data[8:12] != b"AVI ":
        raise ValueError(f"{path}: not an AVI file")
    rate = None
    width = height = None
    video = []
    stream = None

    def walk(start, end):
        nonlocal rate, width, height, stream
        for tag, off, size in chunks(data, start, end):
            if tag in (b"LIST", b"RIFF"):
                walk(off + 4, off + size)
            elif tag == b"strh":
                stream = data[off:off + 4]
                if stream == b"vids":
                    scale, rate_num = struct.unpack("<II", data[off + 20:off + 28])
                    rate = rate_num / scale
            elif tag == b"strf" and stream == b"vids":
                width, height = struct.unpack("<ii", data[off + 4:off + 12])
            elif tag == b"00dc":
                video.append((off, size))

    walk(12, len(data))
    video.sort()
    return data, rate, width, height, [data[o:o + n] for o, n in video]


def signed7(b):
    # A vector component: the byte's top seven bits, signed.
    return (b - 256 if b >= 128 else b) >> 1


def changed_frames(chunk_list, width, height, first=0, last=None):
    """Decodes the 8-bit ZMBV frames and counts those whose pixels or palette differ from the
    frame before (the first frame counts as changed); `last`, a list, receives the last frame's
    pixels and palette."""
    changed = 0
    inflater = None
    bw = bh = 0
    pixels = palette = None
    for index, chunk in enumerate(chunk_list):
        if not chunk:
            continue  # a repeated frame
        flags = chunk[0]
        before = (bytes(pixels) if pixels is not None else None, palette)
        if flags & 1:
            if chunk[4] != 4:
                raise ValueError(f"ZMBV format {chunk[4]}: only 8-bit frames are read")
            bw, bh = chunk[5], chunk[6]
            inflater = zlib.decompressobj()
            body = inflater.decompress(chunk[7:])
            palette = body[:768]
            pixels = bytearray(body[768:768 + width * height])
        else:
            if inflater is None:
                raise ValueError("a delta frame before the first key frame")
            body = inflater.decompress(chunk[1:])
            pos = 0
            if flags & 2:
                palette = bytes(a ^ b for a, b in zip(palette, body[:768]))
                pos = 768
            cols, rows = (width + bw - 1) // bw, (height + bh - 1) // bh
            vectors = body[pos:pos + cols * rows * 2]
            pos += (cols * rows * 2 + 3) & ~3
            prev = bytes(pixels)
            for by in range(rows):
                for bx in range(cols):
                    k = 2 * (by * cols + bx)
                    vx, vy = signed7(vectors[k]), signed7(vectors[k + 1])
                    has_xor = vectors[k] & 1
                    x0, y0 = bx * bw, by * bh
                    w, h = min(bw, width - x0), min(bh, height - y0)
                    for y in range(h):
                        row = (y0 + y) * width + x0
                        sy = y0 + y + vy
                        if vx or vy:
                            sx = x0 + vx
                            if 0 <= sy < height and 0 <= sx and sx + w <= width:
                                src = sy * width + sx
                                pixels[row:row + w] = prev[src:src + w]
                            else:  # outside the picture: the encoder's border of zeros
                                for x in range(w):
                                    px = sx + x
                                    pixels[row + x] = (prev[sy * width + px]
                                                       if 0 <= px < width and 0 <= sy < height
                                                       else 0)
                        if has_xor:
                            a = int.from_bytes(pixels[row:row + w], "little")
                            b = int.from_bytes(body[pos:pos + w], "little")
                            pixels[row:row + w] = (a ^ b).to_bytes(w, "little")
                            pos += w
        if index >= first and (before[0] is None or pixels != before[0] or palette != before[1]):
            changed += 1
    if last is not None:
        last[:] = [bytes(pixels), palette]
    return changed


def write_png(path, width, height, pixels, palette):
    """An 8-bit RGB PNG of indexed pixels (6-bit palettes are not expected: ZMBV keeps 8 bits)."""
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for i in pixels[y * width:(y + 1) * width]:
            rows += palette[3 * i:3 * i + 3]

    def chunk(tag, data):
        return (struct.pack(">I", len(data)) + tag + data +
                struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF))

    png = (b"\x89PNG\r\n\x1a\n" +
           chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
           chunk(b"IDAT", zlib.compress(bytes(rows))) + chunk(b"IEND", b""))
    tmp = path + ".tmp"
    with open(tmp, "wb") as f:
        f.write(png)
    os.replace(tmp, path)


def main():
    if len(sys.argv) == 4 and sys.argv[1] == "--last":
        _, _, width, height, chunk_list = frames(sys.argv[2])
        last = []
        changed_frames(chunk_list, width, height, last=last)
        write_png(sys.argv[3], width, height, last[0], last[1])
        return 0
    if len(sys.argv) not in (2, 3):
        print(__doc__, file=sys.stderr)
        return 2
    _, rate, width, height, chunk_list = frames(sys.argv[1])
    if rate is None or width is None:
        print(f"{sys.argv[1]}: no video stream", file=sys.stderr)
        return 1
    first = round(float(sys.argv[2]) * rate) if len(sys.argv) == 3 else 0
    changed = changed_frames(chunk_list, width, height, first)
    print(f"frames {len(chunk_list) - first} changed {changed} rate {rate:.3f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())

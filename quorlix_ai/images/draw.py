#!/usr/bin/env python3
"""Draws the program's pictures: SVG files, and the few bitmaps (the
animation, the window icons) that have to exist as files. Run it again after
changing a drawing; its output is kept in the repository."""
import math, os, struct, zlib

HERE = os.path.dirname(os.path.abspath(__file__))

def svg(name, body, w=24, h=24):
    with open(os.path.join(HERE, name), 'w') as f:
        f.write(f'<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}" viewBox="0 0 {w} {h}">{body}</svg>\n')

STAR = 'M12 2 C12.8 7.5 16.5 11.2 22 12 C16.5 12.8 12.8 16.5 12 22 C11.2 16.5 7.5 12.8 2 12 C7.5 11.2 11.2 7.5 12 2 Z'

svg('Ai.svg', f'<path d="{STAR}" fill="#2F6BFF"/><circle cx="19" cy="5" r="2" fill="#7AA2FF"/>')
svg('AIStar.svg', '<defs><linearGradient id="g" x1="0" y1="0" x2="1" y2="1"><stop offset="0" stop-color="#7C5CFF"/>'
    f'<stop offset="1" stop-color="#2F6BFF"/></linearGradient></defs><path d="{STAR}" fill="url(#g)"/>'
    '<path d="M19 2.5 C19.3 4.3 19.7 4.7 21.5 5 C19.7 5.3 19.3 5.7 19 7.5 C18.7 5.7 18.3 5.3 16.5 5 C18.3 4.7 18.7 4.3 19 2.5Z" fill="#7C5CFF"/>')
svg('NoFile.svg', '<rect x="40" y="30" width="90" height="118" rx="10" fill="#EEF2FF" stroke="#B8C7F5" stroke-width="3"/>'
    '<path d="M104 30 L130 56 L104 56 Z" fill="#D6E0FF"/>'
    '<rect x="56" y="72" width="56" height="6" rx="3" fill="#C7D4F7"/><rect x="56" y="88" width="44" height="6" rx="3" fill="#C7D4F7"/>'
    '<rect x="56" y="104" width="50" height="6" rx="3" fill="#C7D4F7"/>'
    '<circle cx="122" cy="126" r="22" fill="white" stroke="#2F6BFF" stroke-width="6"/>'
    '<path d="M138 142 L156 160" stroke="#2F6BFF" stroke-width="9" stroke-linecap="round"/>', 180, 180)

STATES = {'normal': '#6B7280', 'hover': '#2F6BFF', 'pressed': '#1D4ED8', 'gray': '#C0C4CC'}
for state, c in STATES.items():
    svg(f'addfile_{state}.svg', f'<path d="M6 3 H14 L19 8 V21 H6 Z" fill="none" stroke="{c}" stroke-width="1.6" stroke-linejoin="round"/>'
        f'<path d="M12.5 11 V17 M9.5 14 H15.5" stroke="{c}" stroke-width="1.6" stroke-linecap="round"/>')
    svg(f'remove_{state}.svg', f'<path d="M4 6.5 H20 M9.5 6.5 V4 H14.5 V6.5 M6.5 6.5 L7.5 20.5 H16.5 L17.5 6.5" fill="none" stroke="{c}" '
        f'stroke-width="1.6" stroke-linejoin="round" stroke-linecap="round"/><path d="M10.5 10.5 V16.5 M13.5 10.5 V16.5" stroke="{c}" stroke-width="1.6" stroke-linecap="round"/>')
    svg(f'list_{state}.svg', ''.join(f'<rect x="4" y="{y}" width="16" height="2" rx="1" fill="{c}"/>' for y in (6, 11, 16)))
    svg(f'thumbnail_{state}.svg', ''.join(f'<rect x="{x}" y="{y}" width="7" height="7" rx="1.5" fill="{c}"/>' for x in (4, 13) for y in (4, 13)))

svg('minhovor.svg', '<path d="M3 8 H13" stroke="white" stroke-width="1.5"/>', 16, 16)
svg('maxhovor.svg', '<rect x="1.5" y="1.5" width="9" height="9" fill="none" stroke="white" stroke-width="1.5"/>', 12, 12)
svg('restorehovor.svg', '<rect x="1" y="3.5" width="7.5" height="7.5" fill="none" stroke="white" stroke-width="1.3"/>'
    '<path d="M3.5 3.5 V1 H11 V8.5 H8.5" fill="none" stroke="white" stroke-width="1.3"/>', 12, 12)
svg('closehovor.svg', '<path d="M2 2 L10 10 M10 2 L2 10" stroke="white" stroke-width="1.5" stroke-linecap="round"/>', 12, 12)

PLANE = '<path d="M11 20.5 L29 12 L20.5 29.5 L18.5 21.5 Z" fill="white"/><path d="M18.5 21.5 L29 12" stroke="{c}" stroke-width="1.4"/>'
svg('sendai.svg', '<circle cx="20" cy="20" r="19" fill="#2F6BFF"/>' + PLANE.format(c='#2F6BFF'), 40, 40)
svg('sendai_enabled.svg', '<circle cx="20" cy="20" r="19" fill="#D1D5DB"/>' + PLANE.format(c='#D1D5DB'), 40, 40)

def document(name, color, label):
    body = ('<path d="M24 8 H76 L104 36 V120 H24 Z" fill="white" stroke="#D1D5DB" stroke-width="3" stroke-linejoin="round"/>'
            '<path d="M76 8 V36 H104" fill="#F3F4F6" stroke="#D1D5DB" stroke-width="3" stroke-linejoin="round"/>'
            f'<rect x="12" y="62" width="76" height="34" rx="6" fill="{color}"/>')
    if label:
        body += (f'<text x="50" y="86" font-family="sans-serif" font-weight="bold" font-size="20" fill="white" '
                 f'text-anchor="middle">{label}</text>')
    else:
        body += '<circle cx="50" cy="79" r="9" fill="none" stroke="white" stroke-width="4"/>'
    svg(name, body, 128, 128)

document('pdf.svg', '#E5484D', 'PDF')
document('word.svg', '#2F6BFF', 'DOC')
document('excle.svg', '#16A34A', 'XLS')
document('ppt.svg', '#F97316', 'PPT')
document('TXT.svg', '#6B7280', 'TXT')
svg('unknowtype.svg', '<path d="M24 8 H76 L104 36 V120 H24 Z" fill="#F9FAFB" stroke="#D1D5DB" stroke-width="3" stroke-linejoin="round"/>'
    '<path d="M76 8 V36 H104" fill="#F3F4F6" stroke="#D1D5DB" stroke-width="3"/>'
    '<path d="M54 62 C54 52 74 52 74 62 C74 70 64 70 64 78 M64 88 V90" fill="none" stroke="#9CA3AF" stroke-width="6" stroke-linecap="round"/>', 128, 128)

# ---- bitmaps ---------------------------------------------------------------

def lzw(indices, min_size):
    clear, end = 1 << min_size, (1 << min_size) + 1
    table = {bytes([i]): i for i in range(clear)}
    size, nxt = min_size + 1, end + 1
    out, bits, nbits = bytearray(), 0, 0
    def emit(code):
        nonlocal bits, nbits
        bits |= code << nbits
        nbits += size
        while nbits >= 8:
            out.append(bits & 0xFF)
            bits >>= 8
            nbits -= 8
    emit(clear)
    w = b''
    for p in indices:
        wc = w + bytes([p])
        if wc in table:
            w = wc
            continue
        emit(table[w])
        if nxt < 4096:
            table[wc] = nxt
            nxt += 1
            if nxt > (1 << size) and size < 12:
                size += 1
        else:
            emit(clear)
            table = {bytes([i]): i for i in range(clear)}
            size, nxt = min_size + 1, end + 1
        w = bytes([p])
    if w:
        emit(table[w])
    emit(end)
    if nbits:
        out.append(bits & 0xFF)
    return bytes(out)

PALETTE = [(245, 247, 251), (238, 242, 255), (214, 224, 255), (47, 107, 255), (124, 92, 255), (183, 199, 245),
           (122, 162, 255), (29, 78, 216)]

def frame_pixels(w, h, t):
    """A document page with a sparkle that breathes and a scan line that moves."""
    px = bytearray(w * h)
    cx, cy = w // 2, h // 2
    for y in range(h):
        row = y * w
        for x in range(w):
            c = 0
            if 60 <= x < w - 60 and 120 <= y < h - 120:
                c = 1
                if 100 <= x < w - 100 and (y - 190) % 48 < 12 and y < h - 200:
                    c = 2
            px[row + x] = c
    scan = 120 + int((h - 240) * (0.5 - 0.5 * math.cos(2 * math.pi * t)))
    for y in range(max(120, scan - 3), min(h - 120, scan + 3)):
        for x in range(60, w - 60):
            px[y * w + x] = 6
    r = 70 + 18 * math.sin(2 * math.pi * t)
    sy = h - 170
    for y in range(int(sy - r), int(sy + r) + 1):
        for x in range(int(cx - r), int(cx + r) + 1):
            dx, dy = abs(x - cx) / r, abs(y - sy) / r
            if 0 <= x < w and 0 <= y < h and math.sqrt(dx) + math.sqrt(dy) <= 1:
                px[y * w + x] = 3 if (x + y) % 2 else 4
    return px

def gif(name, w, h, frames):
    data = bytearray(b'GIF89a' + struct.pack('<HHBBB', w, h, 0xF2, 0, 0))
    for r, g, b in PALETTE:
        data += bytes([r, g, b])
    data += b'\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00'
    for i in range(frames):
        data += b'\x21\xF9\x04\x04' + struct.pack('<H', 12) + b'\x00\x00'
        data += b'\x2C' + struct.pack('<HHHHB', 0, 0, w, h, 0)
        code = lzw(frame_pixels(w, h, i / frames), 3)
        data += b'\x03'
        for k in range(0, len(code), 255):
            block = code[k:k + 255]
            data += bytes([len(block)]) + block
        data += b'\x00'
    data += b'\x3B'
    with open(os.path.join(HERE, name), 'wb') as f:
        f.write(data)

def png(w, h, pixel):
    raw = b''.join(b'\x00' + b''.join(bytes(pixel(x, y)) for x in range(w)) for y in range(h))
    def chunk(kind, body):
        return struct.pack('>I', len(body)) + kind + body + struct.pack('>I', zlib.crc32(kind + body) & 0xFFFFFFFF)
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 6, 0, 0, 0))
            + chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b''))

def logo_pixel(x, y, n=256):
    u, v = (x + 0.5) / n * 2 - 1, (y + 0.5) / n * 2 - 1
    inside = max(abs(u), abs(v)) < 0.9
    if not inside:
        return (0, 0, 0, 0)
    if math.sqrt(abs(u) / 0.6) + math.sqrt(abs(v) / 0.6) <= 1:
        return (255, 255, 255, 255)
    return (47, 107, 255, 255)

gif('Quorlix_Ai.gif', 450, 700, 8)
logo = png(256, 256, logo_pixel)
with open(os.path.join(HERE, 'logo.ico'), 'wb') as f:
    f.write(struct.pack('<HHH', 0, 1, 1) + struct.pack('<BBBBHHII', 0, 0, 0, 0, 1, 32, len(logo), 22) + logo)
with open(os.path.join(HERE, 'logo.icns'), 'wb') as f:
    f.write(b'icns' + struct.pack('>I', 16 + len(logo)) + b'ic08' + struct.pack('>I', 8 + len(logo)) + logo)
with open(os.path.join(HERE, 'logo.rc'), 'w') as f:
    f.write('IDI_ICON1 ICON DISCARDABLE "logo.ico"\n')

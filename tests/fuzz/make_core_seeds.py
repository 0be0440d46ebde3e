#!/usr/bin/env python3
"""Writes the seed corpora of the settings, registry, aircraft scan, brush and template
load fuzz targets into tests/fuzz/corpus/<target stem>/: small files of the kinds the
program meets, good and damaged, in the layouts the readers take. Run it again after a
layout changes; it replaces the files it wrote and leaves any others."""

import os
import struct
import sys

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus")


def put(stem, name, data):
    folder = os.path.join(ROOT, stem)
    os.makedirs(folder, exist_ok=True)
    if isinstance(data, str):
        data = data.encode("latin-1")
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def u8(v):
    return struct.pack("<B", v & 0xFF)


def u16(v):
    return struct.pack("<H", v & 0xFFFF)


def u32(v):
    return struct.pack("<I", v & 0xFFFFFFFF)


def i32(v):
    return struct.pack("<i", v)


def text(s, n):
    b = s.encode("latin-1")[:n]
    return b + b"\0" * (n - len(b))


# ---- the settings record (tintora.cfg, 1620 bytes; the editor's block at 980) ----

TF = dict(nulo=0, selec=1, line=9, arc=10, pencil=12, brush=13, spray=14, eraser=15, eraserselec=16, fill=18,
          grad=19, gradrect=20, eyed=22, ellipse=23, ellipsefb=24, ellipsef=25, rect=26, rectfb=27, rectf=28,
          round=29, roundfb=30, roundf=31, text=32, textesq=33, textdir=34, textcen=35, brush01=36, brush02=37)

DEFAULT_TOOLS = [("line", 1), ("nulo", 1), ("brush01", 12), ("nulo", 12), ("eraser", 12), ("grad", 1),
                 ("ellipse", 1), ("rect", 1), ("round", 1), ("nulo", 12), ("nulo", 12)]


def editor_block(tools=DEFAULT_TOOLS, tool="nulo", font="Arial", size=14, align="textesq", flags=(0, 1, 1, 1, 0, 0),
                 colours=(0x000000, 0xFFFFFF, 0x8000000F), alphas=(255, 255)):
    grade, floating, rgb, alpha, bold, italic = flags
    b = u32(colours[0]) + u32(colours[1]) + u8(alphas[0]) + u8(alphas[1]) + u8(grade) + u8(floating)
    b += u8(TF[tool] if isinstance(tool, str) else tool)
    for sub, width in tools:
        b += u8(TF[sub] if isinstance(sub, str) else sub) + i32(width)
    name = font.encode("latin-1")
    b += u8(TF[align] if isinstance(align, str) else align) + u8(min(len(name), 255)) + text(font, 255)
    b += i32(size) + u8(bold) + u8(italic) + u8(rgb) + u8(alpha) + u32(colours[2])
    assert len(b) == 337, len(b)
    return b


def placement(visible, left, top, w, h, dock):
    return u8(visible) + b"\0" * 3 + i32(left) + i32(top) + i32(w) + i32(h) + i32(dock) + i32(0)


DEFAULT_BARS = [(1, 11, 2, 262, 21, 0), (1, 11, 27, 69, 21, 0), (1, 175, 27, 123, 21, 0), (1, 93, 27, 69, 21, 0),
                (1, 161, 2, 115, 21, 0)]


def config(signature="PINTA01.52", thumbs=3, bars=DEFAULT_BARS, editor=None, fs_path="/home/user/fs9",
           last="/home/user/fs9/Aircraft/plane", external="", background="", lights=(80, 100), autosave=(0, 10),
           views=(1, 0, 0), saving=0, fsx=0, colours=(0x917546, 0xFFFFFF), window=(30, 30, 475, 395, 1, 1)):
    b = text(signature, 15) + u8(0) + u8(1) + b"\0" * 3 + u32(colours[0]) + u32(colours[1]) + i32(223) + i32(thumbs)
    b += text(last, 260) + text(external, 260) + text(fs_path, 260)
    for p in bars:
        b += placement(*p)
    for v in window:
        b += i32(v)
    b += editor if editor is not None else editor_block()
    b += b"\0" * 3 + i32(lights[0]) + i32(lights[1]) + text(background, 260) + u8(1 if background else 0) + b"\0" * 3
    b += i32(views[0]) + i32(views[1]) + i32(saving) + u8(1) + u8(0) + u16(views[2]) + u8(autosave[0]) + b"\0" * 3
    b += i32(autosave[1]) + u8(fsx) + b"\0" * 3
    assert len(b) == 1620, len(b)
    return b


def config_seeds():
    s = "Config"
    # The first byte steers the target: 0 takes the file as it is.
    put(s, "defaults.cfg", b"\0" + config())
    put(s, "floating-bars.cfg",
        b"\0" + config(bars=[(1, 11, 2, 262, 21, 0), (1, 400, 300, 480, 330, -1), (0, 175, 27, 123, 21, 1),
                             (1, 93, 27, 69, 21, 1), (1, -50, -20, 80, 10, -1)], fsx=1, saving=3,
                       autosave=(1, 15), views=(4, 2, 2)))
    put(s, "damaged-bars-and-counts.cfg",
        b"\0" + config(bars=[(0, 0, 0, 0, 0, 0), (2, 1, 1, 5, 5, 0), (1, 10, 10, 5, 5, -1), (1, 1, 1, 9, 9, 7),
                             (1, -2147483648, 0, 2147483647, 5, -1)],
                       thumbs=0, lights=(-5, 1000), autosave=(1, 0), window=(-30000, 99999, 0, -1, 7, 0)))
    tools = [("arc", 40), ("pencil", -7), ("brush02", 2147483647), ("spray", 33), ("eraserselec", 0),
             ("gradrect", 1), ("ellipsef", 32), ("rectfb", 3), ("roundf", 2), ("selec", 300), ("nulo", -1)]
    put(s, "editor-odd-tools.cfg",
        b"\0" + config(editor=editor_block(tools=tools, tool="spray", font="Courier New", size=-3, align="textcen",
                                           flags=(1, 0, 0, 1, 1, 1), alphas=(0, 17))))
    wild = [(200, 5), (TF["brush"], 4), (TF["brush01"], 31), (TF["spray"], 2), (TF["eraser"], 3), (90, 1),
            (TF["ellipsefb"], 1), (TF["rectf"], 12), (TF["roundfb"], 1), (TF["selec"] + 2, 255), (TF["fill"], 256)]
    put(s, "editor-out-of-list.cfg",
        b"\0" + config(editor=editor_block(tools=wild, tool=250, font="x" * 255, size=2147483647, align=99,
                                           flags=(2, 3, 9, 0, 5, 1))))
    put(s, "lower-case-signature.cfg", b"\0" + config(signature="pinta01.52xyz", fs_path="", last=""))
    put(s, "long-paths.cfg", b"\0" + config(fs_path="/" + "a" * 258, external="/usr/bin/" + "e" * 250,
                                            background="/p/" + "b" * 256 + "xyz"))
    put(s, "short-file.cfg", b"\2" + config()[:900])
    put(s, "other-signature.cfg", b"\0" + config(signature="PINTA01.51"))


# ---- the registry (a Wine prefix's system.reg) ----

def reg_string(s):
    return '"' + s.replace("\\", "\\\\").replace('"', '\\"') + '"'


def uninstall(name, values, wow=False):
    key = "Software\\\\" + ("Wow6432Node\\\\" if wow else "") + "Microsoft\\\\Windows\\\\CurrentVersion\\\\Uninstall\\\\"
    lines = ["[" + key + name.replace("\\", "\\\\") + "] 1700000000"]
    for k, v in values:
        lines.append(reg_string(k) + "=" + v)
    return "\n".join(lines) + "\n\n"


def utf16hex(s, kind=2):
    data = (s + "\0").encode("utf-16-le")
    return "hex(%d):" % kind + ",".join("%02x" % c for c in data)


def registry_seeds():
    s = "SimulatorDetection"
    head = "WINE REGISTRY Version 2\n;; All keys relative to \\\\Machine\n\n#arch=win32\n\n"
    fs9 = uninstall("{0A1B2C3D}", [("DisplayName", reg_string("Microsoft Flight Simulator 2004 - A Century of Flight")),
                                   ("InstallLocation", reg_string("C:\\FS9\\")), ("Version", "dword:00000900")])
    fsx = uninstall("Microsoft Flight Simulator X", [
        ("DisplayName", reg_string("Microsoft Flight Simulator X")),
        ("InstallLocation", reg_string('"C:\\Program Files\\Microsoft Games\\Microsoft Flight Simulator X\\"'))],
        wow=True)
    put(s, "two-simulators.reg", b"\0" + (head + fs9 + fsx).encode())
    put(s, "drive-d-and-types.reg", b"\0" + (head + uninstall("FS2004", [
        ("DisplayName", "str(2):" + reg_string("MICROSOFT FLIGHT SIMULATOR 2004")),
        ("InstallLocation", utf16hex("d:/fs2004/"))]) + uninstall("fsx-multi", [
        ("DisplayName", utf16hex("Microsoft Flight Simulator X Deluxe", 7)),
        ("InstallLocation", reg_string("c:\\program files\\microsoft games\\MICROSOFT FLIGHT SIMULATOR X"))]))
        .encode())
    put(s, "refused-entries.reg", b"\0" + (head + uninstall("Combat Flight Simulator 3", [
        ("DisplayName", reg_string("Microsoft Flight Simulator 2004")), ("InstallLocation", reg_string("C:\\FS9"))])
        + uninstall("SDK", [("DisplayName", reg_string("Microsoft Flight Simulator X SDK")),
                            ("InstallLocation", reg_string("C:\\FS9"))])
        + uninstall("NoPlace", [("DisplayName", reg_string("Microsoft Flight Simulator X"))])
        + uninstall("Relative", [("DisplayName", reg_string("Microsoft Flight Simulator X")),
                                 ("InstallLocation", reg_string("C:FS9"))])
        + uninstall("ZDrive", [("DisplayName", reg_string("Microsoft Flight Simulator X")),
                               ("InstallLocation", reg_string("Z:\\tmp"))])
        + uninstall("NotASim", [("DisplayName", reg_string("Microsoft Flight Simulator 2004")),
                                ("InstallLocation", reg_string("C:\\Games\\NotASim"))])
        + uninstall("AFile", [("DisplayName", reg_string("Microsoft Flight Simulator 2004")),
                              ("InstallLocation", reg_string("C:\\file.txt"))])).encode())
    put(s, "dots-and-duplicates.reg", b"\0" + (head + uninstall("a", [
        ("DisplayName", reg_string("Microsoft Flight Simulator 2004")),
        ("InstallLocation", reg_string("C:\\FS9\\..\\..\\..\\FS9\\.\\"))]) + uninstall("b", [
        ("DisplayName", reg_string("microsoft flight simulator 2004 b")),
        ("InstallLocation", reg_string("  \"c:\\fs9\"  "))]) + uninstall("c", [
        ("DisplayName", reg_string("Microsoft Flight Simulator 2004")),
        ("InstallLocation", "hex:43,00,3a,00,5c,00,46,00,53,00,39,00,00,00\\\n  ,00")])).encode())
    # Steered: the signature (1) and an uninstall key line (2) come from the target.
    put(s, "steered-values.reg", b"\3" + ('"DisplayName"="Microsoft Flight Simulator 2004"\n'
                                          '"InstallLocation"="C:\\\\FS9"\n@="default"\n').encode())
    put(s, "crlf-bom.reg", b"\0" + ("\ufeff" + head + fs9).replace("\n", "\r\n").encode("utf-8"))


# ---- the aircraft scan (aircraft.cfg, a zero byte, model.cfg) ----

def aircraft_seeds():
    s = "AircraftScan"
    stock = ("[fltsim.0]\r\ntitle=Demo Prop\r\nsim=plane\r\nmodel=\r\npanel=\r\nsound=\r\ntexture=\r\n"
             "kb_checklists=\r\nui_manufacturer=\"Demo\"\r\nui_type=\"Prop\"\r\nui_variation=\"White\"\r\n"
             "atc_id=N123\r\natc_airline=DEMO\r\natc_flight_number=12\r\ndescription=A plane.\\nTwo lines.\r\n\r\n"
             "[fltsim.1]\r\ntitle=Demo Prop Blue\r\nmodel=alt\r\ntexture=Blue\r\nui_variation=Blue\r\n\r\n"
             "[General]\r\natc_type=DEMO\r\n")
    models = "[models]\r\nnormal=Plane\r\ninterior=plane_interior\r\n"
    put(s, "stock.bin", stock + "\0" + models)
    unsafe = ("[fltsim.0]\ntitle=Unsafe\nui_manufacturer=\tTabbed\nui_type=Type\ttail\n"
              "[fltsim.1]\ntitle=Out\ntexture=out\nmodel=out\n[fltsim.2]\ntitle=Up\ntexture=up\n"
              "[fltsim.3]\ntitle=Self\ntexture=self\n[fltsim.4]\ntitle=Same\ntexture=same\n"
              "[fltsim.5]\ntitle=Dots\ntexture=..\\..\\outside\nmodel=..\\model\n"
              "[fltsim.6]\ntitle=Rooted\ntexture=\\etc\nmodel=C:\\x\n[fltsim.7]\ntitle=Deep\ntexture=Blue\\Night\n")
    put(s, "unsafe-names.bin", unsafe + "\0" + "[models]\nnormal=..\\..\\outside\\far\ninterior=/etc/x\n")
    numbers = ("\xef\xbb\xbf[FLTSIM.0]\ntitle=Zw\xc3\xb6lf\nui_variation=Gr\xc3\xbcn\tx\n"
               "[fltsim.2147483647]\ntitle=Highest\n[fltsim.+3]\ntitle=Plus\n[FltSim.-4]\ntitle=Minus\n"
               "[fltsim.x]\ntitle=Name\n[fltsim.0]\ntitle=Again\n[aFLTSIMb]\ntitle=\n[fltsim.9]\n")
    put(s, "numbers-and-utf8.bin", numbers + "\0" + "[MODELS]\nNORMAL=plane\n")
    put(s, "latin1-no-model-cfg.bin", "[fltsim.0]\ntitle=Caf\xe9\nui_manufacturer=M\xfcller\ntexture=1\n")
    put(s, "untitled.bin", "[fltsim.0]\nui_type=Nothing\n[fltsim.1]\ntitle=Hidden\n\0[models]\nnormal=Plane\n")
    put(s, "empty-model-names.bin", "[fltsim.0]\ntitle=T\n[fltsim.1]\ntitle=U\nmodel=alt\n\0[models]\nnormal=\n")


# ---- brush files (32 x 32 BMP) ----

def bmp(bits, pixel_rows, palette=None, header=40, top_down=False, masks=None, width=32, height=32, used=0):
    """pixel_rows: top row first, each a bytes object of one stored row (padding added)."""
    row = (width * bits + 31) // 32 * 4
    rows = [r + b"\0" * (row - len(r)) for r in pixel_rows]
    if not top_down:
        rows = rows[::-1]
    pixels = b"".join(rows)
    compression = 3 if masks else 0
    if header == 12:
        info = u32(12) + u16(width) + u16(height) + u16(1) + u16(bits)
        table = b"".join(bytes([b, g, r]) for (r, g, b) in (palette or []))
        extra = b""
    else:
        info = u32(header) + i32(width) + i32(-height if top_down else height) + u16(1) + u16(bits)
        info += u32(compression) + u32(len(pixels)) + i32(2835) + i32(2835) + u32(used) + u32(0)
        extra = b""
        if masks and header == 40:
            extra = b"".join(u32(m) for m in masks[:3])
        elif masks:
            info += b"".join(u32(m) for m in masks[:4])
        info += b"\0" * (header - len(info))
        table = b"".join(bytes([b, g, r, 0]) for (r, g, b) in (palette or []))
    off = 14 + len(info) + len(extra) + len(table)
    return b"BM" + u32(off + len(pixels)) + u32(0) + u32(off) + info + extra + table + pixels


def figure(x, y):
    # A ring with a cross: black (1) on white (0).
    d = (x - 15.5) ** 2 + (y - 15.5) ** 2
    return 1 if 100 <= d <= 196 or x == y or x + y == 31 else 0


def brush_seeds():
    s = "Brushes"
    bw = [(255, 255, 255), (0, 0, 0)]

    def packed(bits, value):
        rows = []
        for y in range(32):
            acc, n, out = 0, 0, b""
            for x in range(32):
                acc = (acc << bits) | value(x, y)
                n += bits
                if n == 8:
                    out += bytes([acc])
                    acc, n = 0, 0
            rows.append(out)
        return rows

    put(s, "1bit.bmp", bmp(1, packed(1, figure), bw))
    put(s, "4bit-grey-and-colour.bmp",
        bmp(4, packed(4, lambda x, y: figure(x, y) * 2 + (x % 3 == 0)), bw + [(128, 128, 128), (0, 0, 1)]))
    grey = [(i, i, i) for i in range(256)]
    put(s, "8bit-grey-as-saved.bmp", bmp(8, [bytes(0 if figure(x, y) else 255 for x in range(32)) for y in range(32)],
                                         grey))
    put(s, "8bit-short-table.bmp",
        bmp(8, [bytes((x * 9) & 0xFF for x in range(32)) for y in range(32)], bw, used=2))
    put(s, "24bit-top-down.bmp", bmp(24, [b"".join(b"\0\0\0" if figure(x, y) else b"\xff\xff\xff" for x in range(32))
                                          for y in range(32)], top_down=True))
    put(s, "32bit-bitfields-v5.bmp",
        bmp(32, [b"".join(u32(0xFF000000 if figure(x, y) else 0xFFFFFFFF) for x in range(32)) for y in range(32)],
            header=124, masks=(0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000)))
    put(s, "16bit-565.bmp", bmp(16, [b"".join(u16(0 if figure(x, y) else 0xFFFF) for x in range(32))
                                     for y in range(32)], masks=(0xF800, 0x07E0, 0x001F)))
    put(s, "16bit-555.bmp", bmp(16, [b"".join(u16(0 if figure(x, y) else 0x7FFF) for x in range(32))
                                     for y in range(32)]))
    put(s, "core-header.bmp", bmp(8, [bytes(figure(x, y) for x in range(32)) for y in range(32)], bw, header=12))
    put(s, "16x16-refused.bmp", bmp(8, [bytes(16) for _ in range(16)], bw, width=16, height=16))


# ---- templates (*.lvt) ----

def region(rects):
    left = min(r[0] for r in rects)
    top = min(r[1] for r in rects)
    right = max(r[2] for r in rects)
    bottom = max(r[3] for r in rects)
    b = u32(32) + u32(1) + u32(len(rects)) + u32(16 * len(rects)) + i32(left) + i32(top) + i32(right) + i32(bottom)
    for r in rects:
        b += b"".join(i32(v) for v in r)
    return u32(len(b)) + b


def template200(w, h, rects, colour=lambda x, y: (x * 40, y * 60, 200), alpha=lambda x, y: 255 - x * 10):
    b = b"200LVTTEMPLATE " + i32(w * h * 4) + i32(w) + i32(h)
    for y in range(h):
        for x in range(w):
            bl, g, r = colour(x, y)
            b += bytes([bl & 0xFF, g & 0xFF, r & 0xFF, 0])
    b += i32(w * h) + i32(w) + i32(h)
    for y in range(h):
        b += bytes(alpha(x, y) & 0xFF for x in range(w))
    return b + region(rects)


def template100(w, h, rects):
    b = b"100LVTTEMPLATE\0" + i32((w + 1) * h) + i32(w + 1) + i32(h)
    for y in range(h):
        b += bytes((x * 16 + y) & 0xFF for x in range(w))
    return b + region(rects)


def template_seeds():
    s = "TemplateLoad"
    put(s, "v200-whole.lvt", b"\0" + template200(4, 3, [(0, 0, 4, 3)]))
    put(s, "v200-beyond-drawing.lvt", b"\4" + template200(5, 4, [(500, 20, 505, 22), (502, 22, 504, 24)]))
    put(s, "v200-ring.lvt", b"\0" + template200(6, 6, [(2, 2, 8, 3), (2, 3, 3, 7), (7, 3, 8, 7), (2, 7, 8, 8)]))
    put(s, "v200-larger-than-drawing.lvt", b"\4" + template200(40, 14, [(10, 3, 50, 17)]))
    put(s, "v200-negative.lvt", b"\0" + template200(3, 3, [(-2, -1, 1, 2)]))
    put(s, "v100.lvt", b"\0" + template100(5, 2, [(1, 1, 6, 3)]))
    put(s, "v100-below.lvt", b"\0" + template100(3, 3, [(0, 40, 3, 43)]))
    # Damaged: the region larger than the picture, a zero region, an alpha of another size.
    bad = template200(2, 2, [(0, 0, 3, 2)])
    put(s, "v200-region-too-large.lvt", b"\0" + bad)
    put(s, "v200-zero-region.lvt", b"\0" + template200(2, 2, [(0, 0, 2, 2)])[:-52] + i32(0))
    other = b"200LVTTEMPLATE " + i32(16) + i32(2) + i32(2) + b"\1" * 16 + i32(6) + i32(3) + i32(2) + b"\2" * 6
    put(s, "v200-alpha-size.lvt", b"\0" + other + region([(0, 0, 2, 2)]))


def main():
    config_seeds()
    registry_seeds()
    aircraft_seeds()
    brush_seeds()
    template_seeds()
    return 0


if __name__ == "__main__":
    sys.exit(main())

"""Block-compressed files written by pixmill, decoded by independent readers (the Python Imaging
Library, OpenImageIO's oiiotool, ImageMagick, nvdecompress) and by our own decoder: every reader
that opens a file must give each stored channel within one code of ours. A reader that cannot open a
format is listed, not failed (a picture of zeros counts as not read: nvdecompress, of nvtt 2.0, gives
one for the extension header and for the BC4U and BC5U codes of the legacy header, so those files are
not given to it); a reader that opens none of the files fails. oiiotool 2.4 divides BC2 and BC3 colour
by alpha (it takes the colour as premultiplied), so its colour is compared where alpha is 255 only; it
reads BC5 as two channels whose first is not the red we, Pillow and the format's definition give (255
for a stored 147): only its green is compared.

    check-peer-decoders.py PIXMILL WORKDIR   (writes its own source image into WORKDIR)
"""
import os
import subprocess
import sys

import numpy
from PIL import Image

PIXMILL, WORK = sys.argv[1:3]
SOURCE = os.path.join(WORK, "source.png")
# 70 x 38 (edge blocks both ways): ramps, hard edges, seeded noise, alpha with cut-outs and ramps.
random = numpy.random.default_rng(7)
y, x = numpy.mgrid[0:38, 0:70]
pixels = numpy.stack([x * 3, (x + y) * 2 + (x > 35) * 60, 255 - y * 5, (x * 17 + y * 5) % 256], axis=2)
pixels[:, :, :3] += random.integers(-6, 7, (38, 70, 3))
pixels[:4, :, 3] = 0
Image.fromarray(numpy.clip(pixels, 0, 255).astype(numpy.uint8), "RGBA").save(SOURCE)
# (Their channel, our channel) pairs compared where a reader differs, by (format, reader): oiiotool's
# two-channel BC5 picture arrives as grey and alpha, its green in the alpha.
KNOWN = {("BC5_UNORM", "oiiotool"): ((3, 1),)}
PREMULTIPLIES = {"oiiotool"}
# Files a reader is not given: what nvtt 2.0 predates (the extension header; BC4U, BC5U).
NOT_GIVEN = {("nvdecompress", "BC1_UNORM_SRGB", "auto"), ("nvdecompress", "BC3_UNORM_SRGB", "auto"),
             ("nvdecompress", "BC4_UNORM", "auto"), ("nvdecompress", "BC4_UNORM", "legacy"),
             ("nvdecompress", "BC5_UNORM", "auto"), ("nvdecompress", "BC5_UNORM", "legacy")}
# Format, the channels a reader of it must reproduce (R, G, B, A indices into RGBA).
FORMATS = [
    ("BC1_UNORM", (0, 1, 2, 3)),
    ("BC1_UNORM_SRGB", (0, 1, 2, 3)),
    ("BC2_UNORM", (0, 1, 2, 3)),
    ("BC3_UNORM", (0, 1, 2, 3)),
    ("BC3_UNORM_SRGB", (0, 1, 2, 3)),
    ("BC4_UNORM", (0,)),
    ("BC5_UNORM", (0, 1)),
]


def run(*command):
    return subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0


def rgba(path):
    image = Image.open(path)
    image.load()
    return numpy.asarray(image.convert("RGBA"), dtype=numpy.int32)


def read_pil(dds, out):
    return rgba(dds)


def read_oiio(dds, out):
    return rgba(out) if run("oiiotool", dds, "-d", "uint8", "-o", out) else None


def read_magick(dds, out):
    return rgba(out) if run("convert", dds, out) else None


def read_nvtt(dds, out):
    # nvdecompress writes NAME.tga beside its input.
    tga = os.path.splitext(dds)[0] + ".tga"
    return rgba(tga) if run("nvdecompress", dds) and os.path.exists(tga) else None


READERS = [("Pillow", read_pil), ("oiiotool", read_oiio), ("ImageMagick", read_magick), ("nvdecompress", read_nvtt)]

failures = []
opened = {name: 0 for name, _ in READERS}
for fmt, channels in FORMATS:
    for header in ("auto", "legacy"):
        dds = os.path.join(WORK, "%s-%s.dds" % (fmt, header))
        ours_png = os.path.join(WORK, "%s-%s-ours.png" % (fmt, header))
        if not run(PIXMILL, "convert", SOURCE, dds, "--format", fmt, "--header", header):
            continue  # the legacy header cannot describe the format
        if not run(PIXMILL, "convert", dds, ours_png, "--format", "BGRA8"):
            failures.append("%s (%s header): pixmill cannot read its own file" % (fmt, header))
            continue
        ours = rgba(ours_png)
        for name, reader in READERS:
            if (name, fmt, header) in NOT_GIVEN:
                continue
            try:
                theirs = reader(dds, os.path.join(WORK, "%s-%s-%s.png" % (fmt, header, name)))
            except Exception:
                theirs = None
            if theirs is not None and not theirs.any():
                theirs = None
            if theirs is None:
                print("%-15s %-7s %-12s cannot read it" % (fmt, header, name))
                continue
            opened[name] += 1
            if theirs.shape != ours.shape:
                failures.append("%s (%s header) by %s: shape %s, ours %s" % (fmt, header, name, theirs.shape,
                                                                            ours.shape))
                continue
            compared = KNOWN.get((fmt, name), [(c, c) for c in channels])
            opaque = ours[:, :, 3] == 255
            worst = 0
            for t, c in compared:
                difference = numpy.abs(theirs[:, :, t] - ours[:, :, c])
                if name in PREMULTIPLIES and c < 3 and not fmt.startswith("BC1"):
                    difference = difference[opaque]
                worst = max(worst, int(difference.max()) if difference.size else 0)
            print("%-15s %-7s %-12s largest difference %d" % (fmt, header, name, worst))
            if worst > 1:
                failures.append("%s (%s header) by %s differs by %d codes" % (fmt, header, name, worst))
for name, count in opened.items():
    if count == 0:
        failures.append("%s opened none of the files" % name)
if failures:
    print("\n".join(failures))
    sys.exit(1)

#!/usr/bin/env python3
"""pixmill compare and convert against ImageMagick, OpenImageIO's oiiotool and NVIDIA's texture tools.

Convert: 8-bit RGBA PNG files (with alpha below 255) go to uncompressed DDS files with the legacy
header by pixmill, ImageMagick and nvcompress, which must store the same pixel bytes after the
128-byte header (the headers differ in fields readers ignore: pitch, reserved words). Back to
image files by pixmill (PNG), ImageMagick (PNG) and nvdecompress (TGA), Pillow must read the
same RGBA pixels from all three.

Compare:
Makes pairs of images that differ in known places (8-bit RGB and 16-bit grey PNG written by
Pillow, half-float RGB EXR written by OpenImageIO's Python module, values up to 8), runs the three
comparers on each pair and checks that they find the same figures: per channel the RMSE
(ImageMagick's -verbose channel distortion), over the colour channels the RMSE and PSNR
(ImageMagick's "all" and oiiotool's RMS error and Peak SNR; oiiotool's peak is the largest value
of the first image, pixmill's always 1), the largest difference
(ImageMagick's PAE, oiiotool's Max error) and the number of differing pixels (ImageMagick's AE;
oiiotool's pixels over a threshold, for pixmill's --tolerance). The printed figures carry six
significant digits, so they are compared to that precision.

ImageMagick is left out for the EXR pair: the Debian build is Q16 without HDRI and clamps float
values to 0..1 on reading, so its figures for data above 1 are not the file's.

Usage: check-against-peers.py PIXMILL
"""
import math
import os
import re
import subprocess
import sys
import tempfile

import numpy as np
import OpenImageIO as oiio
from PIL import Image

PixmillPath = sys.argv[1]
Failures = []


def Run(Arguments):
    Result = subprocess.run(Arguments, capture_output=True, text=True)
    return Result.returncode, Result.stdout + Result.stderr


def Close(A, B):
    return abs(A - B) <= 2e-5 * max(abs(A), abs(B)) + 1e-12


def Check(Case, What, Ours, Theirs):
    Verdict = "agree" if Close(Ours, Theirs) else "DIFFER"
    print("  %-44s pixmill %-12.6g peer %-12.6g %s" % (What, Ours, Theirs, Verdict))
    if Verdict != "agree":
        Failures.append("%s: %s" % (Case, What))


def RunPixmill(A, B, Tolerance=None):
    Arguments = [PixmillPath, "compare", A, B] + (["--tolerance", str(Tolerance)] if Tolerance else [])
    Status, Text = Run(Arguments)
    Rows = {}
    for Match in re.finditer(r"^  ([RGBA]) +(\S+) +(\S+) +(\S+)$", Text, re.M):
        Rows[Match.group(1)] = (float(Match.group(2)), float(Match.group(3)))
    Count = int(re.search(r"Differing: (\d+) of", Text).group(1))
    return Status, Rows, Count


def Oiio(A, B, Threshold):
    Status, Text = Run(["oiiotool", A, B, "--fail", str(Threshold), "--diff"])
    Rms = float(re.search(r"RMS error = (\S+)", Text).group(1))
    Psnr = float(re.search(r"Peak SNR = (\S+)", Text).group(1))
    Max = float(re.search(r"Max error += (\S+)", Text).group(1))
    Over = int(re.search(r"(\d+) pixels \([^)]*\) over %s" % re.escape(str(Threshold)), Text).group(1))
    return Rms, Psnr, Max, Over


def Magick(A, B):
    _, Text = Run(["/usr/bin/compare", "-verbose", "-metric", "RMSE", A, B, "null:"])
    Channels = {Name: float(Value) for Name, Value in re.findall(r"^\s+(\w+): \S+ \((\S+)\)$", Text, re.M)}
    _, Ae = Run(["/usr/bin/compare", "-metric", "AE", A, B, "null:"])
    _, Pae = Run(["/usr/bin/compare", "-metric", "PAE", A, B, "null:"])
    return Channels, int(float(Ae.split()[0])), float(re.search(r"\((\S+)\)", Pae).group(1))


def CheckPair(Case, A, B, ColourChannels, Tolerance, bMagick, Peak=1.0):
    print(Case)
    Status, Rows, Count = RunPixmill(A, B)
    _, _, CountWithin = RunPixmill(A, B, Tolerance)
    if Status != 1:
        Failures.append("%s: pixmill compare exit status %d, not 1" % (Case, Status))
    Rmse = math.sqrt(sum(Rows[C][1] ** 2 for C in ColourChannels) / len(ColourChannels))
    Largest = max(Rows[C][0] for C in "RGBA")
    Rms, Psnr, Max, Over = Oiio(A, B, 1e-06)
    _, _, _, OverTolerance = Oiio(A, B, Tolerance)
    Check(Case, "RMSE over the colour channels / oiiotool", Rmse, Rms)
    # oiiotool takes the peak of its PSNR from the first image; pixmill's is always 1.
    Check(Case, "PSNR, peak %g, over the colour channels / oiiotool" % Peak, 20 * math.log10(Peak / Rmse), Psnr)
    Check(Case, "largest difference / oiiotool Max error", Largest, Max)
    Check(Case, "differing pixels / oiiotool over 1e-06", Count, Over)
    Check(Case, "pixels beyond %g / oiiotool over %g" % (Tolerance, Tolerance), CountWithin, OverTolerance)
    if bMagick:
        Channels, Ae, Pae = Magick(A, B)
        Names = {"R": "red", "G": "green", "B": "blue"} if len(ColourChannels) == 3 else {"R": "gray"}
        for Channel, Name in Names.items():
            Check(Case, "RMSE of %s / ImageMagick %s" % (Channel, Name), Rows[Channel][1], Channels[Name])
        Check(Case, "RMSE over the colour channels / ImageMagick all", Rmse, Channels["all"])
        Check(Case, "largest difference / ImageMagick PAE", Largest, Pae)
        Check(Case, "differing pixels / ImageMagick AE", Count, Ae)


with tempfile.TemporaryDirectory() as Work:
    Rng = np.random.default_rng(7)

    def Path(Name):
        return os.path.join(Work, Name)

    # 8-bit RGB: a third of the pixels moved by up to 6 codes per channel.
    A = Rng.integers(0, 256, (24, 32, 3), dtype=np.uint8)
    Moved = Rng.random((24, 32)) < 0.3
    B = np.where(Moved[..., None], np.clip(A.astype(int) + Rng.integers(-6, 7, (24, 32, 3)), 0, 255), A)
    Image.fromarray(A, "RGB").save(Path("a8.png"))
    Image.fromarray(B.astype(np.uint8), "RGB").save(Path("b8.png"))
    CheckPair("8-bit RGB PNG", Path("a8.png"), Path("b8.png"), "RGB", 0.01, True)

    # 16-bit grey: a quarter of the pixels moved by up to 300 codes.
    A16 = Rng.integers(0, 65536, (20, 28), dtype=np.uint16)
    Moved16 = Rng.random((20, 28)) < 0.25
    B16 = np.where(Moved16, np.clip(A16.astype(int) + Rng.integers(-300, 301, (20, 28)), 0, 65535), A16)
    Image.fromarray(A16, "I;16").save(Path("a16.png"))
    Image.fromarray(B16.astype(np.uint16), "I;16").save(Path("b16.png"))
    CheckPair("16-bit grey PNG", Path("a16.png"), Path("b16.png"), "R", 0.002, True)

    # Half-float RGB with values up to 8: a fifth of the pixels scaled by up to 1 %.
    AF = (Rng.random((16, 24, 3)) * 8).astype(np.float16)
    MovedF = Rng.random((16, 24)) < 0.2
    BF = np.where(MovedF[..., None], AF * (1 + (Rng.random((16, 24, 3)) - 0.5) * 0.02), AF).astype(np.float16)
    for Name, Pixels in (("af.exr", AF), ("bf.exr", BF)):
        Output = oiio.ImageOutput.create(Path(Name))
        Output.open(Path(Name), oiio.ImageSpec(24, 16, 3, "half"))
        Output.write_image(Pixels)
        Output.close()
    CheckPair("half RGB EXR (values up to 8)", Path("af.exr"), Path("bf.exr"), "RGB", 0.01, False,
              float(AF.astype(np.float32).max()))

def CheckConvert(Case, Png, Work):
    print(Case)

    def Path(Name):
        return os.path.join(Work, Name)

    Made = {
        "pixmill": [PixmillPath, "convert", Png, Path("pixmill.dds"), "--format", "BGRA8", "--header", "d3d9"],
        "ImageMagick": ["/usr/bin/convert", Png, "-define", "dds:compression=none", "-define", "dds:mipmaps=0",
                        Path("ImageMagick.dds")],
        "nvcompress": ["nvcompress", "-silent", "-rgb", "-nomips", Png, Path("nvcompress.dds")],
    }
    Pixels = {}
    for Name, Arguments in Made.items():
        Status, Text = Run(Arguments)
        if Status != 0:
            Failures.append("%s: %s failed: %s" % (Case, Name, Text.strip()))
            return
        Pixels[Name] = open(Path(Name + ".dds"), "rb").read()[128:]
    for Name in ("ImageMagick", "nvcompress"):
        Same = Pixels[Name] == Pixels["pixmill"]
        print("  %-44s %s" % ("DDS pixel bytes, pixmill / " + Name, "agree" if Same else "DIFFER"))
        if not Same:
            Failures.append("%s: DDS pixel bytes of %s" % (Case, Name))

    Back = {
        "pixmill": ([PixmillPath, "convert", Path("pixmill.dds"), Path("back-pixmill.png")], "back-pixmill.png"),
        "ImageMagick": (["/usr/bin/convert", Path("pixmill.dds"), Path("back-ImageMagick.png")], "back-ImageMagick.png"),
        "nvdecompress": (["nvdecompress", Path("pixmill.dds")], "pixmill.tga"),
    }
    Read = {}
    for Name, (Arguments, Output) in Back.items():
        Status, Text = Run(Arguments)
        if Status != 0:
            Failures.append("%s: %s failed: %s" % (Case, Name, Text.strip()))
            return
        Read[Name] = np.array(Image.open(Path(Output)).convert("RGBA"))
    Original = np.array(Image.open(Png).convert("RGBA"))
    for Name, Pixels in Read.items():
        Same = Pixels.shape == Original.shape and bool((Pixels == Original).all())
        print("  %-44s %s" % ("back from DDS by " + Name + ", read by Pillow", "agree" if Same else "DIFFER"))
        if not Same:
            Failures.append("%s: pixels back from DDS by %s" % (Case, Name))


with tempfile.TemporaryDirectory() as Work:
    Rng = np.random.default_rng(11)
    Rgba = Rng.integers(0, 256, (19, 23, 4), dtype=np.uint8)
    Image.fromarray(Rgba, "RGBA").save(os.path.join(Work, "rgba.png"))
    CheckConvert("8-bit RGBA PNG to DDS and back", os.path.join(Work, "rgba.png"), Work)

if Failures:
    print("pixmill disagrees with its peers:\n  " + "\n  ".join(Failures))
    sys.exit(1)
print("pixmill compare and convert agree with ImageMagick, oiiotool and the NVIDIA texture tools")

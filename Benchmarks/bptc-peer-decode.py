#!/usr/bin/python3
# Pillow's and OpenImageIO's BC7 and BC6H decoders on the files BptcEncodeBenchmark writes with
# PIXMILL_BPTC_DUMP=DIR: each DDS decoded by both and compared with our decode beside it (.ours, raw
# RGBA8 or RGBA16F). BC7 must match to the byte. BC6H must match OpenImageIO's halves to the bit but for
# the sign of zero (SF16: where the interpolation gives -1, which finishes as -0.0, OpenImageIO writes
# +0.0; counted and shown). UF16 must match Pillow's 8-bit output (each value clamped to [0, 1] and
# scaled to 255ths, truncated) to within one step of our halves so mapped: Pillow's own scaling lands
# one step lower on a small share of values. Pillow's SF16 output is shown, not judged: it is not a
# mapping of the decoded values that we could reproduce.
# Needs python3-pil, python3-openimageio and python3-numpy. Usage: bptc-peer-decode.py DIR
import glob
import os
import sys

import numpy
import OpenImageIO
from PIL import Image


def Ours(Path, Width, Height, bBC7):
    Raw = numpy.fromfile(Path, dtype=numpy.uint8 if bBC7 else numpy.float16)
    return Raw.reshape(Height, Width, 4)


def Main():
    Directory = sys.argv[1]
    Failures = 0
    for Path in sorted(glob.glob(os.path.join(Directory, "*.dds"))):
        bBC7 = os.path.basename(Path).startswith("BC7")
        Input = OpenImageIO.ImageInput.open(Path)
        Spec = Input.spec()
        Width, Height = Spec.width, Spec.height
        Theirs = Input.read_image(0, 0, 0, Spec.nchannels, "uint8" if bBC7 else "half")
        Input.close()
        Mine = Ours(Path[:-4] + ".ours", Width, Height, bBC7)
        Channels = 4 if bBC7 else 3
        TheirBits = Theirs[:, :, :Channels].view(numpy.uint8 if bBC7 else numpy.uint16).copy()
        MyBits = Mine[:, :, :Channels].view(numpy.uint8 if bBC7 else numpy.uint16).copy()
        ZeroSigns = 0
        if not bBC7:
            ZeroSigns = int(((TheirBits != MyBits) & ((TheirBits | MyBits) == 0x8000)).sum())
            TheirBits[TheirBits == 0x8000] = 0
            MyBits[MyBits == 0x8000] = 0
        OiioEqual = numpy.array_equal(TheirBits, MyBits)
        with Image.open(Path) as Decoded:
            Pillow = numpy.asarray(Decoded.convert("RGBA" if bBC7 else "RGB"))
        if bBC7:
            PillowEqual = numpy.array_equal(Pillow, Mine)
        else:
            Mapped = numpy.floor(numpy.clip(Mine[:, :, :3].astype(numpy.float32), 0.0, 1.0) * 255.0).astype(int)
            Difference = numpy.abs(Pillow.astype(int) - Mapped)
            PillowEqual = int(Difference.max())
            Share = float((Difference != 0).mean())
        PillowText = ("equal" if PillowEqual else "DIFFERENT") if bBC7 else \
            f"largest difference {PillowEqual} step(s) of 255, in {Share:.3%} of values"
        bSigned = "SF16" in os.path.basename(Path)
        ZeroText = f" (sign of zero differs in {ZeroSigns} values)" if ZeroSigns else ""
        print(f"{os.path.basename(Path)}: {Width}x{Height} OpenImageIO {'equal' if OiioEqual else 'DIFFERENT'}"
              f"{ZeroText}, Pillow {PillowText}{' (not judged)' if bSigned else ''}")
        Failures += 0 if OiioEqual and (PillowEqual is True if bBC7 else bSigned or PillowEqual <= 1) else 1
    sys.exit(1 if Failures else 0)


if __name__ == "__main__":
    Main()

#!/usr/bin/python3
"""Reads the files that libPixmillCompanion wrote (by the ImageFiles tests) with the other readers
and compares them with what was written.

    /usr/bin/python3 read_back.py DIR

DIR holds NAME.EXT and NAME.EXT.ours.ref (the written pixels, in make_fixtures.py's .ref layout).
Prints one line per file and reader with the largest difference; exits 1 if any reader differs.
ImageMagick's floating-point build reads PNG, TGA, JPEG and HDR. Its EXR support is in the 16-bit
integer build only, which clamps to 0..1 and keeps sixteen bits, and reads float channels through
half floats: EXR files are compared with it after that clamping and rounding, float ones within
half a half step (2^-12).
"""
import os
import re
import shutil
import subprocess
import sys

# Each peer capability the comparison needs, and the Debian package that brings it (all listed in
# .ci/packages/): a machine without one is told what to install instead of failing on the first file.
try:
    import numpy as np
    import OpenImageIO as oiio
    from PIL import Image
except ImportError as error:
    sys.exit(f"read_back.py: {error}: install python3-numpy, python3-openimageio and python3-pil")


def missing_capabilities():
    missing = []
    if shutil.which("convert-im6.q16hdri") is None:
        missing.append("ImageMagick's floating-point build (convert-im6.q16hdri): install imagemagick-6.q16hdri")
    if shutil.which("convert") is None:
        missing.append("ImageMagick (convert): install imagemagick")
    else:
        formats = subprocess.run(["convert", "-list", "format"], stdout=subprocess.PIPE, text=True).stdout
        if not re.search(r"^\s*EXR\*?\s+\S+\s+r", formats, re.MULTILINE):
            missing.append("ImageMagick's EXR coder (convert reads no EXR without it): "
                           "install libmagickcore-6.q16-6-extra")
    return missing

TYPES = {"u8": "<u1", "u16": "<u2", "u32": "<u4", "f16": "<f2", "f32": "<f4"}


def load_ref(path):
    with open(path, "rb") as source:
        header = source.readline().split()
        width, height, channels, kind = int(header[0]), int(header[1]), int(header[2]), header[3].decode()
        values = np.frombuffer(source.read(), dtype=TYPES[kind]).astype(np.float64)
    return values.reshape(height, width, channels), kind


def widen(values, kind):
    """Grey to R, G, B; a missing alpha at its maximum."""
    top = 255.0 if kind == "u8" else 65535.0 if kind == "u16" else 1.0
    channels = values.shape[2]
    grey = values[:, :, :1]
    if channels == 1:
        rgb, alpha = np.repeat(grey, 3, axis=2), np.full(grey.shape, top)
    elif channels == 2:
        rgb, alpha = np.repeat(grey, 3, axis=2), values[:, :, 1:2]
    else:
        rgb, alpha = values[:, :, :3], values[:, :, 3:4] if channels == 4 else np.full(grey.shape, top)
    return np.concatenate([rgb, alpha], axis=2)


def read_pillow(path):
    image = Image.open(path)
    if image.mode.startswith("I;16") or image.mode == "I":
        return np.array(image).astype(np.float64)[:, :, None], "u16"
    return np.array(image.convert("RGBA") if image.mode == "P" else image).astype(np.float64).reshape(
        image.height, image.width, -1), "u8"


def read_oiio(path):
    config = oiio.ImageSpec()
    config.attribute("oiio:UnassociatedAlpha", 1)
    buf = oiio.ImageBuf(path, 0, 0, config)
    basetype = buf.spec().format.basetype
    kind = {oiio.UINT8: "u8", oiio.UINT16: "u16", oiio.HALF: "f16", oiio.FLOAT: "f32"}[basetype]
    return buf.get_pixels(buf.spec().format, buf.roi_full).astype(np.float64), kind


def read_magick(path, kind):
    options = ["-depth", "8"] if kind == "u8" else ["-depth", "16"] if kind == "u16" else [
        "-define", "quantum:format=floating-point", "-depth", "32"]
    program = "convert" if path.endswith(".exr") else "convert-im6.q16hdri"
    raw = subprocess.run([program, path, "-auto-orient", "-set", "colorspace", "sRGB", *options,
                          "-endian", "LSB", "RGBA:-"], check=True, stdout=subprocess.PIPE).stdout
    spec = oiio.ImageInput.open(path).spec()
    values = np.frombuffer(raw, dtype={"u8": "<u1", "u16": "<u2"}.get(kind, "<f4")).astype(np.float64)
    return values.reshape(spec.height, spec.width, 4), kind


def main():
    missing = missing_capabilities()
    if missing:
        print("\n".join("read_back.py: missing " + line for line in missing))
        return 1
    directory = sys.argv[1]
    failures = 0
    for name in sorted(os.listdir(directory)):
        if name.endswith(".ref"):
            continue
        ours, kind = load_ref(os.path.join(directory, name + ".ours.ref"))
        red_only = name.startswith("red-")
        path = os.path.join(directory, name)
        extension = name.rsplit(".", 1)[1]
        readers = [("oiio", lambda: read_oiio(path))]
        if extension in ("png", "tga", "jpg") and kind != "u16" or name.endswith("grey16.png"):
            readers.append(("pillow", lambda: read_pillow(path)))
        readers.append(("magick", lambda: read_magick(path, "f32" if kind in ("f16", "f32") else kind)))
        for reader, read in readers:
            theirs, their_kind = read()
            if theirs.shape[:2] != ours.shape[:2]:
                print(f"{name} {reader}: size {theirs.shape[:2]} against {ours.shape[:2]}")
                failures += 1
                continue
            a, b = widen(ours, kind), widen(theirs, their_kind)
            if red_only:
                a, b = a[:, :, :1], b[:, :, :1]
            allowed = 0.0
            if reader == "magick" and extension == "exr":
                a = np.round(np.clip(a, 0.0, 1.0) * 65535.0).astype(np.float64) / 65535.0
                a = a.astype(np.float32).astype(np.float64)
                allowed = 2.0 ** -12 if kind == "f32" else 0.0
            difference = float(np.nanmax(np.abs(a - b))) if a.size else 0.0
            print(f"{name} {reader}: largest difference {difference} (allowed {allowed})")
            failures += difference > allowed
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

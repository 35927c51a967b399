#!/usr/bin/python3
"""Makes the image-file fixtures with other tools (Pillow, ImageMagick, OpenImageIO) and records
how independent readers decode them.

    /usr/bin/python3 Tests/Data/ImageFiles/make_fixtures.py [OUTDIR]   (default: Fixtures/ beside this file)

For each fixture NAME.EXT it writes NAME.EXT.READER.ref for every reader that can open it: a line
"WIDTH HEIGHT CHANNELS TYPE" (TYPE u8, u16, u32, f16 or f32) and then the samples, little-endian,
rows top to bottom, channels in the reader's order (R, G, B, A; grey first). The ImageFiles tests
compare libPixmillCompanion's decode with every .ref. Run it again after changing a fixture; the
outputs are deterministic for the tool versions named in README.md beside this script.
"""
import os
import subprocess
import sys

import numpy as np
import OpenImageIO as oiio
from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "Fixtures")
W, H = 13, 7  # odd sizes catch stride and padding mistakes
RNG = np.random.default_rng(20261221)


def path(name):
    return os.path.join(OUT, name)


def run(*args):
    subprocess.run(args, check=True, stdout=subprocess.DEVNULL)


def noise(channels, dtype=np.uint8, high=None):
    high = high if high is not None else np.iinfo(dtype).max
    return RNG.integers(0, high + 1, size=(H, W, channels), dtype=np.int64).astype(dtype)


def floats(channels, low=-1.0, high=4.0):
    values = RNG.uniform(low, high, size=(H, W, channels)).astype(np.float32)
    values[0, 0, :] = 0.0
    values[0, 1, :] = 1.0
    return values


def save_pil(name, array, mode, **options):
    Image.fromarray(array, mode).save(path(name), **options)


def save_oiio(name, array, fmt, *options):
    """Writes array (H, W, C) with oiiotool's writer by way of a float EXR source."""
    source = path("tmp-source.exr")
    buf = oiio.ImageBuf(oiio.ImageSpec(array.shape[1], array.shape[0], array.shape[2], oiio.FLOAT))
    buf.set_pixels(buf.roi, array.astype(np.float32))
    buf.write(source)
    run("oiiotool", source, "-d", fmt, *options, "-o", path(name))
    os.remove(source)


def make_sources():
    # A 16-bit source for ImageMagick, written by Pillow-free means (OIIO, no colour chunks).
    rgba16 = noise(4, np.uint16)
    buf = oiio.ImageBuf(oiio.ImageSpec(W, H, 4, oiio.UINT16))
    buf.set_pixels(buf.roi, rgba16)
    buf.write(path("tmp-rgba16.tif"))
    rgba8 = noise(4)
    Image.fromarray(rgba8, "RGBA").save(path("tmp-rgba8.png"))
    Image.fromarray(rgba8[:, :, :3], "RGB").save(path("tmp-rgb8.png"))


def make_png():
    save_pil("png-grey1.png", (noise(1)[:, :, 0] > 127), "1")
    save_pil("png-grey8.png", noise(1)[:, :, 0], "L")
    save_pil("png-grey8-trns.png", noise(1)[:, :, 0], "L", transparency=37)
    save_pil("png-greyalpha8.png", noise(2), "LA")
    save_pil("png-rgb8.png", noise(3), "RGB")
    save_pil("png-rgba8.png", noise(4), "RGBA")
    save_pil("png-grey16.png", noise(1, np.uint16)[:, :, 0], "I;16")
    palette = Image.fromarray(noise(1, high=15)[:, :, 0], "P")
    palette.putpalette(list(noise(3).reshape(-1)[: 16 * 3]))
    palette.save(path("png-palette4-trns.png"), bits=4, transparency=bytes(range(0, 160, 10)))
    palette8 = Image.fromarray(noise(1)[:, :, 0], "P")
    palette8.putpalette(list(RNG.integers(0, 256, 768)))
    palette8.save(path("png-palette8.png"))
    no_colour = ["-define", "png:exclude-chunks=gAMA,cHRM,sRGB,bKGD,date,tIME"]
    for bits in (2, 4):
        run("convert", path("tmp-rgb8.png"), "-colorspace", "gray", "-depth", str(bits),
            *no_colour, "-define", "png:color-type=0", "-define", f"png:bit-depth={bits}",
            path(f"png-grey{bits}.png"))
    run("convert", path("tmp-rgb8.png"), "-interlace", "PNG", *no_colour, "PNG24:" + path("png-rgb8-interlaced.png"))
    run("convert", path("tmp-rgba16.tif"), *no_colour, "PNG64:" + path("png-rgba16.png"))
    run("convert", path("tmp-rgba16.tif"), "-alpha", "off", *no_colour, "PNG48:" + path("png-rgb16.png"))
    run("convert", path("tmp-rgba16.tif"), "-colorspace", "gray", *no_colour, "-define", "png:color-type=4",
        "-depth", "16", path("png-greyalpha16.png"))
    # ImageMagick's default chunks: gAMA 45455 and cHRM, the 2.2 power curve.
    run("convert", path("tmp-rgba8.png"), "PNG32:" + path("png-rgba8-gama22.png"))
    save_oiio("png-rgb16-oiio.png", noise(3, np.uint16) / 65535.0, "uint16", "--attrib", "oiio:ColorSpace", "linear")


def make_jpeg():
    save_pil("jpeg-grey.jpg", noise(1)[:, :, 0], "L", quality=90)
    save_pil("jpeg-rgb420.jpg", noise(3), "RGB", quality=85)
    run("convert", path("tmp-rgb8.png"), "-sampling-factor", "1x1", "-interlace", "JPEG", "-quality", "92",
        path("jpeg-rgb444-progressive.jpg"))
    run("convert", path("tmp-rgb8.png"), "-colorspace", "CMYK", path("jpeg-cmyk.jpg"))


def make_tga():
    save_pil("tga-rgb24.tga", noise(3), "RGB")
    save_pil("tga-rgba32-rle.tga", noise(4), "RGBA", compression="tga_rle")
    save_pil("tga-grey8.tga", noise(1)[:, :, 0], "L")
    save_pil("tga-greyalpha.tga", noise(2), "LA")
    save_pil("tga-rgb24-topleft.tga", noise(3), "RGB", orientation=1)
    palette = Image.fromarray(noise(1, high=40)[:, :, 0], "P")
    palette.putpalette(list(noise(3).reshape(-1)[: 41 * 3]))
    palette.save(path("tga-palette.tga"))
    run("convert", path("tmp-rgba8.png"), "-compress", "RLE", path("tga-rgba32-rle-im.tga"))
    run("convert", path("tmp-rgb8.png"), "-colorspace", "gray", "-compress", "RLE", path("tga-grey8-rle-im.tga"))
    # 16-bit A1R5G5B5: no tool here writes it; laid out by hand from the TGA 2.0 file format document.
    pixels = noise(1, np.uint16)[:, :, 0]
    header = bytes([0, 0, 2]) + bytes(5) + bytes(4) + W.to_bytes(2, "little") + H.to_bytes(2, "little") + bytes([16, 0x21])
    with open(path("tga-argb1555-spec.tga"), "wb") as out:
        out.write(header + pixels.astype("<u2").tobytes())


def make_bmp():
    save_pil("bmp-1bit.bmp", (noise(1)[:, :, 0] > 127), "1")
    save_pil("bmp-8bit.bmp", noise(1)[:, :, 0], "L")
    save_pil("bmp-24bit.bmp", noise(3), "RGB")
    run("convert", path("tmp-rgb8.png"), "-colors", "16", "-type", "Palette", "BMP3:" + path("bmp-4bit-im.bmp"))
    run("convert", path("tmp-rgba8.png"), "BMP:" + path("bmp-32bit-alpha-im.bmp"))
    run("convert", path("tmp-rgb8.png"), "-define", "bmp:subtype=RGB565", "BMP:" + path("bmp-rgb565-im.bmp"))
    run("convert", path("tmp-rgb8.png"), "-define", "bmp:subtype=RGB555", "BMP:" + path("bmp-rgb555-im.bmp"))
    run("convert", path("tmp-rgb8.png"), "BMP2:" + path("bmp-24bit-v2-im.bmp"))


def make_hdr():
    run("oiiotool", "--create", f"{W}x{H}", "3", "-o", path("tmp-black.exr"))
    source = path("tmp-float.exr")
    save_oiio("tmp-float.exr", np.abs(floats(3, 0.0, 50.0)), "float")
    run("convert", source, path("hdr-rle-im.hdr"))
    run("oiiotool", source, "-o", path("hdr-rle-oiio.hdr"))
    run("oiiotool", source, "--cut", "5x7", "-o", path("hdr-flat-oiio.hdr"))


def make_exr():
    save_oiio("exr-half-rgba-zip.exr", floats(4), "half", "--compression", "zip")
    save_oiio("exr-float-rgb-piz.exr", floats(3), "float", "--compression", "piz")
    save_oiio("exr-half-rgba-tiled.exr", floats(4), "half", "--tile", "8", "4")
    save_oiio("exr-float-r.exr", floats(1), "float", "--chnames", "R")
    save_oiio("exr-half-y.exr", floats(1, 0.0, 2.0), "half", "--chnames", "Y")
    save_oiio("exr-half-ya.exr", floats(2, 0.0, 2.0), "half", "--chnames", "Y,A")
    # uint channels hold normalised values scaled by 2^32 - 1: these stay below 2^13.
    save_oiio("exr-uint-rgb.exr", floats(3, 0.0, 1e-6), "uint32")
    save_oiio("exr-mixed-rgb.exr", floats(3), "half", "-d", "G=float")
    save_oiio("exr-half-rgb-datawindow.exr", floats(3), "half", "--fullsize", "17x9+0+0", "--origin", "+2+1")
    save_oiio("tmp-second.exr", floats(3), "half")
    run("oiiotool", path("exr-half-rgba-zip.exr"), path("tmp-second.exr"), "--siappend", "-o", path("exr-multipart.exr"))
    run("convert", path("tmp-rgba16.tif"), "-define", "exr:color-type=RGBA", path("exr-half-rgba-im.exr"))


def write_ref(name, reader, array, kind):
    array = np.asarray(array)
    if array.ndim == 2:
        array = array[:, :, None]
    height, width, channels = array.shape
    dtype = {"u8": "<u1", "u16": "<u2", "u32": "<u4", "f16": "<f2", "f32": "<f4"}[kind]
    with open(path(f"{name}.{reader}.ref"), "wb") as out:
        out.write(f"{width} {height} {channels} {kind}\n".encode())
        out.write(np.ascontiguousarray(array, dtype=dtype).tobytes())


def ref_pillow(name):
    image = Image.open(path(name))
    mode = image.mode
    if mode == "1":
        write_ref(name, "pillow", np.array(image.convert("L")), "u8")
    elif mode in ("L", "LA", "RGB", "RGBA"):
        write_ref(name, "pillow", np.array(image), "u8")
    elif mode == "P":
        converted = image.convert("RGBA" if "transparency" in image.info else "RGB")
        write_ref(name, "pillow", np.array(converted), "u8")
    elif mode.startswith("I;16") or mode == "I":
        write_ref(name, "pillow", np.array(image).astype(np.uint16), "u16")
    else:
        raise ValueError(f"{name}: Pillow mode {mode}")


def ref_oiio(name):
    if "uint" in name:
        # ImageBuf holds uint channels as normalised float; ImageInput gives the stored integers.
        write_ref(name, "oiio", oiio.ImageInput.open(path(name)).read_image(oiio.UINT32), "u32")
        return
    # The stored values: without this, OpenImageIO multiplies colour by alpha as it reads.
    config = oiio.ImageSpec()
    config.attribute("oiio:UnassociatedAlpha", 1)
    buf = oiio.ImageBuf(path(name), 0, 0, config)
    spec = buf.spec()
    kind = {oiio.UINT8: "u8", oiio.UINT16: "u16", oiio.UINT32: "u32", oiio.HALF: "f16", oiio.FLOAT: "f32"}[
        spec.format.basetype]
    fmt = {"u8": oiio.UINT8, "u16": oiio.UINT16, "u32": oiio.UINT32, "f16": oiio.HALF, "f32": oiio.FLOAT}[kind]
    # The display window, with what lies outside the data window as zero.
    write_ref(name, "oiio", buf.get_pixels(fmt, buf.roi_full), kind)


def ref_magick(name, kind):
    # The floating-point (HDRI) build, so that float samples are neither clamped to 0..1 nor
    # quantised to 16 bits; "-auto-orient" applies TGA's origin, and "-set colorspace sRGB"
    # keeps linear-labelled (gAMA 1.0) values as stored instead of converting them to sRGB.
    options = ["-depth", "8"] if kind == "u8" else ["-depth", "16"] if kind == "u16" else [
        "-define", "quantum:format=floating-point", "-depth", "32"]
    # Debian's HDRI build has no OpenEXR delegate: EXR goes through the 16-bit integer build.
    program = "convert" if name.endswith(".exr") else "convert-im6.q16hdri"
    raw = subprocess.run([program, path(name) + "[0]", "-auto-orient", "-set", "colorspace", "sRGB",
                          *options, "-endian", "LSB", "RGBA:-"], check=True, stdout=subprocess.PIPE).stdout
    dtype = {"u8": "<u1", "u16": "<u2", "f32": "<f4"}[kind]
    values = np.frombuffer(raw, dtype=dtype)
    spec = oiio.ImageInput.open(path(name)).spec()
    write_ref(name, "magick", values.reshape(spec.full_height, spec.full_width, 4), kind)


def main():
    os.makedirs(OUT, exist_ok=True)
    make_sources()
    make_png()
    make_jpeg()
    make_tga()
    make_bmp()
    make_hdr()
    make_exr()
    for name in os.listdir(OUT):
        if name.startswith("tmp-"):
            os.remove(path(name))
    for name in sorted(os.listdir(OUT)):
        if name.endswith(".ref") or name == "jpeg-cmyk.jpg":
            continue
        container = name.rsplit(".", 1)[1]
        if container in ("png", "jpg", "tga", "bmp") and not name.startswith(("png-rgba16", "png-rgb16",
                                                                               "png-greyalpha16")):
            ref_pillow(name)
        ref_oiio(name)
        sixteen = "16" in name and container == "png"
        ref_magick(name, "f32" if container in ("exr", "hdr") else "u16" if sixteen else "u8")


if __name__ == "__main__":
    main()

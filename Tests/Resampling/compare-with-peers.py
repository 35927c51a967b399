#!/usr/bin/python3
"""Resamples the same images with pixmill and with peer tools from Debian, and prints the PSNR
between each pair, so that differences beyond rounding can be explained.

    /usr/bin/python3 Tests/Resampling/compare-with-peers.py build/default/Tools/pixmill/pixmill

Peers: oiiotool --resize:filter=F, ImageMagick's convert -filter F -resize, Pillow's
Image.resize on float planes, and nvcompress's mip chain. Needs numpy, Pillow and the OpenImageIO
Python module (python3-numpy, python3-pil, python3-openimageio). A peer that is missing is
skipped with a note."""

import math
import os
import shutil
import struct
import subprocess
import sys
import tempfile

import numpy as np

SIZE = 512

# Our filter name, then each peer's name for the same filter (None: the peer has no such filter).
FILTERS = [
    # pixmill        oiiotool        ImageMagick   Pillow
    ("box", "box", "Box", "BOX"),
    ("triangle", "triangle", "Triangle", "BILINEAR"),
    ("mitchell", "mitchell", "Mitchell", None),
    ("catmull-rom", "catmull-rom", "Catrom", "BICUBIC"),
    ("bspline", "bspline", "Spline", None),
    ("lanczos3", "lanczos3", "Lanczos", "LANCZOS"),
    ("kaiser", None, "Kaiser", None),
]


def test_image():
    """Linear RGBA floats in [0, 1]: a zone plate (every frequency, so aliasing shows), smooth
    gradients, and seeded noise in blocks; alpha 1."""
    y, x = np.mgrid[0:SIZE, 0:SIZE].astype(np.float64)
    r2 = (x - SIZE / 2) ** 2 + (y - SIZE / 2) ** 2
    zone = 0.5 + 0.5 * np.cos(math.pi * r2 / SIZE)
    gradient = (x + y) / (2 * SIZE)
    rng = np.random.default_rng(1)
    blocks = np.kron(rng.random((SIZE // 8, SIZE // 8)), np.ones((8, 8)))
    image = np.stack([zone, gradient, blocks, np.ones_like(zone)], axis=-1)
    return image.astype(np.float32)


def write_dds(path, pixels, dxgi):
    """A DDS file with the extension header, one mip, one element."""
    height, width = pixels.shape[:2]
    data = pixels.tobytes()
    header = struct.pack("<4s7I44x", b"DDS ", 124, 0x1007, height, width, len(data) // height, 0, 1)
    pixel_format = struct.pack("<2I4s5I", 32, 4, b"DX10", 0, 0, 0, 0, 0)
    caps = struct.pack("<5I", 0x1000, 0, 0, 0, 0)
    extension = struct.pack("<5I", dxgi, 3, 0, 1, 0)
    with open(path, "wb") as out:
        out.write(header + pixel_format + caps + extension + data)


def read_dds(path):
    """Every mip of element 0 of an uncompressed DDS file: float RGBA (DXGI 2, legacy FourCC 116),
    or 32-bit BGRA as RGBA bytes (DXGI 87/91 or the legacy 32-bit masks)."""
    with open(path, "rb") as f:
        blob = f.read()
    height, width = struct.unpack_from("<2I", blob, 12)
    mips = max(1, struct.unpack_from("<I", blob, 28)[0])
    fourcc = blob[84:88]
    offset = 128
    kind = "rgba32f" if fourcc == struct.pack("<I", 116) else "bgra8"
    if fourcc == b"DX10":
        dxgi = struct.unpack_from("<I", blob, 128)[0]
        offset = 148
        kind = "rgba32f" if dxgi == 2 else "bgra8"
    levels = []
    for level in range(mips):
        w, h = max(1, width >> level), max(1, height >> level)
        if kind == "rgba32f":
            count = w * h * 16
            levels.append(np.frombuffer(blob, np.float32, w * h * 4, offset).reshape(h, w, 4))
        else:
            count = w * h * 4
            bgra = np.frombuffer(blob, np.uint8, count, offset).reshape(h, w, 4)
            levels.append(bgra[..., [2, 1, 0, 3]])
        offset += count
    return levels


def psnr(a, b, peak):
    a = np.asarray(a, np.float64)[..., :3]
    b = np.asarray(b, np.float64)[..., :3]
    mse = np.mean((a - b) ** 2)
    return float("inf") if mse == 0 else 10 * math.log10(peak * peak / mse)


def psnr_interior(a, b, peak, margin):
    return psnr(a[margin:-margin, margin:-margin], b[margin:-margin, margin:-margin], peak)


def run(arguments):
    result = subprocess.run(arguments, capture_output=True, text=True)
    if result.returncode != 0:
        raise RuntimeError(" ".join(arguments) + ": " + result.stderr.strip())


def srgb_encode(linear):
    v = np.clip(linear, 0.0, 1.0)
    return np.where(v <= 0.0031308, v * 12.92, 1.055 * np.power(v, 1 / 2.4) - 0.055)


def srgb_decode(code):
    c = code / 255.0
    return np.where(c <= 0.04045, c / 12.92, np.power((c + 0.055) / 1.055, 2.4))


def main():
    pixmill = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build/default/Tools/pixmill/pixmill")
    work = tempfile.mkdtemp(prefix="pixmill-peers-")
    try:
        compare(pixmill, work)
    finally:
        shutil.rmtree(work)


def compare(pixmill, work):
    image = test_image()
    source_dds = os.path.join(work, "in.dds")
    write_dds(source_dds, image, 2)
    half = SIZE // 2
    odd = 205  # a scale of 2.4975, where pixel centres fall between source pixels

    try:
        import OpenImageIO as oiio
    except ImportError:
        oiio = None
    if oiio is not None:
        source_exr = os.path.join(work, "in.exr")
        out = oiio.ImageOutput.create(source_exr)
        out.open(source_exr, oiio.ImageSpec(SIZE, SIZE, 4, "float"))
        out.write_image(image)
        out.close()

    def ours(name, width, height, edge="clamp"):
        target = os.path.join(work, "ours.dds")
        run([pixmill, "resize", source_dds, target, "--size", f"{width}x{height}", "--filter", name,
             "--edge", edge])
        return read_dds(target)[0]

    print(f"Float resize of a {SIZE}x{SIZE} linear image (zone plate, gradient, noise blocks); PSNR in dB")
    print("over the whole image / away from the edges (8 output pixels); peak 1.0.")
    print(f"{'filter':<12} {'size':<9} {'oiiotool':>16} {'ImageMagick':>16} {'Pillow':>16}")
    for name, oiio_name, magick_name, pillow_name in FILTERS:
        for width in (half, odd):
            mine = ours(name, width, width)
            cells = []
            if oiio_name and shutil.which("oiiotool") and oiio is not None:
                target = os.path.join(work, "oiio.exr")
                run(["oiiotool", source_exr, f"--resize:filter={oiio_name}", f"{width}x{width}", "-o", target])
                theirs = oiio.ImageInput.open(target).read_image("float")
                cells.append(f"{psnr(mine, theirs, 1):6.1f}/{psnr_interior(mine, theirs, 1, 8):6.1f}")
            else:
                cells.append("-")
            if magick_name and shutil.which("convert") and oiio is not None:
                target = os.path.join(work, "magick.exr")
                defines = ["-define", "filter:kaiser-beta=4", "-define", "filter:lobes=3"] if name == "kaiser" else []
                run(["convert", source_exr, "-filter", magick_name] + defines +
                    ["-resize", f"{width}x{width}!", target])
                theirs = oiio.ImageInput.open(target).read_image("float")
                cells.append(f"{psnr(mine, theirs, 1):6.1f}/{psnr_interior(mine, theirs, 1, 8):6.1f}")
            else:
                cells.append("-")
            if pillow_name:
                from PIL import Image
                planes = []
                for channel in range(3):
                    plane = Image.fromarray(image[..., channel], mode="F")
                    planes.append(np.asarray(plane.resize((width, width), getattr(Image.Resampling, pillow_name))))
                theirs = np.stack(planes, axis=-1)
                cells.append(f"{psnr(mine, theirs, 1):6.1f}/{psnr_interior(mine, theirs, 1, 8):6.1f}")
            else:
                cells.append("-")
            print(f"{name:<12} {width:>3}x{width:<5} {cells[0]:>16} {cells[1]:>16} {cells[2]:>16}")

    # 8-bit sRGB: the same content stored as sRGB codes, halved. ImageMagick is told to filter in
    # linear light (-colorspace RGB, its name for linear sRGB) and to encode back.
    codes = np.round(srgb_encode(image[..., :3]) * 255).astype(np.uint8)
    bgra = np.concatenate([codes[..., ::-1], np.full((SIZE, SIZE, 1), 255, np.uint8)], axis=-1)
    srgb_dds = os.path.join(work, "srgb.dds")
    write_dds(srgb_dds, np.ascontiguousarray(bgra), 91)
    from PIL import Image
    srgb_png = os.path.join(work, "srgb.png")
    Image.fromarray(codes, "RGB").save(srgb_png)
    print()
    print("8-bit sRGB halving, linear light; PSNR in dB on codes (peak 255), whole / interior:")
    for name, _, magick_name, _ in FILTERS:
        target = os.path.join(work, "ours8.dds")
        run([pixmill, "resize", srgb_dds, target, "--size", f"{half}x{half}", "--filter", name])
        mine = read_dds(target)[0]
        cell = "-"
        if shutil.which("convert"):
            theirs_path = os.path.join(work, "magick8.png")
            defines = ["-define", "filter:kaiser-beta=4", "-define", "filter:lobes=3"] if name == "kaiser" else []
            run(["convert", srgb_png, "-colorspace", "RGB", "-filter", magick_name] + defines +
                ["-resize", f"{half}x{half}!", "-colorspace", "sRGB", "-depth", "8", theirs_path])
            theirs = np.asarray(Image.open(theirs_path).convert("RGB"))
            cell = f"{psnr(mine, theirs, 255):6.1f}/{psnr_interior(mine, theirs, 255, 8):6.1f}"
        print(f"  {name:<12} ImageMagick {cell}")
    # What filtering the codes themselves (no linear light) costs, for scale.
    gamma = np.asarray(Image.fromarray(codes, "RGB").resize((half, half), Image.Resampling.BOX))
    target = os.path.join(work, "ours8.dds")
    run([pixmill, "resize", srgb_dds, target, "--size", f"{half}x{half}", "--filter", "box"])
    print(f"  box on the codes (Pillow, gamma space) against ours: {psnr(read_dds(target)[0], gamma, 255):6.1f}")

    # Mip chains: nvcompress 2.0 has one mip filter (box) and filters through a 2.2 power curve.
    if shutil.which("nvcompress"):
        print()
        print("Mip chain of the 8-bit image, box filter: PSNR per level against nvcompress -rgb,")
        print("and against ours with the sRGB curve replaced by the 2.2 power (what nvcompress uses):")
        nv_path = os.path.join(work, "nv.dds")
        run(["nvcompress", "-rgb", "-nocuda", srgb_png, nv_path])
        nv = read_dds(nv_path)
        ours_path = os.path.join(work, "ourmips.dds")
        run([pixmill, "convert", srgb_dds, ours_path, "--mips", "all", "--mip-filter", "box"])
        mine = read_dds(ours_path)
        # The chain in power 2.2 light, box from the level above, in double: what nvcompress does.
        level = (codes / 255.0) ** 2.2
        for index in range(1, min(len(nv), len(mine))):
            h, w = level.shape[0] // 2, level.shape[1] // 2
            level = level.reshape(h, 2, w, 2, 3).mean(axis=(1, 3))
            pow22 = np.round(np.clip(level, 0, 1) ** (1 / 2.2) * 255)
            print(f"  level {index} ({w}x{h}): ours {psnr(mine[index], nv[index], 255):6.1f}, "
                  f"power-2.2 model {psnr(pow22, nv[index], 255):6.1f}")


if __name__ == "__main__":
    main()

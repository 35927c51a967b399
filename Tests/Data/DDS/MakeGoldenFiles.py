#!/usr/bin/env python3
"""Writes the golden DDS files of this folder from the published DDS layout, independently of the
library: a 4-byte magic, the 124-byte header with its 32-byte pixel format, the optional 20-byte
extension header, then every mip of every array element, largest level first. Each file is in the
form the library's writer produces, so reading and writing it again must give the same bytes."""
import struct
from pathlib import Path

HERE = Path(__file__).resolve().parent

DDPF_ALPHAPIXELS, DDPF_ALPHA, DDPF_FOURCC, DDPF_RGB, DDPF_LUMINANCE = 0x1, 0x2, 0x4, 0x40, 0x20000
CAPS = 0x401008  # complex, texture, mipmap
HEADER_FLAGS = 0x21007
DDSD_DEPTH = 0x800000


def fourcc(text):
    return struct.unpack("<I", text.encode("ascii"))[0]


def levels(width, height, depth, mips):
    for level in range(mips):
        yield max(1, width >> level), max(1, height >> level), max(1, depth >> level)


def mip_size(w, h, d, block, bytes_per_block):
    return ((w + block - 1) // block) * ((h + block - 1) // block) * bytes_per_block * d


def pixels(count, seed):
    return bytes((index * 7 + seed * 31 + (index >> 8)) & 0xFF for index in range(count))


def write(name, width, height, depth, mips, pixel_format, block, bytes_per_block, caps2=0, dx10=None,
          faces=1, seed=1):
    """pixel_format: (flags, fourcc, bits, r, g, b, a); dx10: (format, dimension, misc, array)."""
    flags = HEADER_FLAGS | (DDSD_DEPTH if caps2 & 0x200000 else 0)
    header = struct.pack("<4s7I11I", b"DDS ", 124, flags, height, width, 0, depth, mips, *([0] * 11))
    header += struct.pack("<8I", 32, *pixel_format)
    header += struct.pack("<5I", CAPS, caps2, 0, 0, 0)
    if dx10 is not None:
        header += struct.pack("<5I", *dx10, 0)
    elements = faces * (dx10[3] if dx10 is not None else 1)
    data_size = elements * sum(mip_size(w, h, d, block, bytes_per_block) for w, h, d in levels(width, height, depth, mips))
    (HERE / name).write_bytes(header + pixels(data_size, seed))


DX10 = (DDPF_FOURCC, fourcc("DX10"), 0, 0, 0, 0, 0)

# Legacy 32-bit blue-first with alpha: the alpha-pixels bit beside the RGB bit.
write("legacy-b8g8r8a8-4x4-3mips.dds", 4, 4, 1, 3,
      (DDPF_RGB | DDPF_ALPHAPIXELS, 0, 32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000), 1, 4, seed=1)
# Legacy 24-bit red-first without alpha, odd sizes.
write("legacy-r8g8b8-3x2.dds", 3, 2, 1, 2, (DDPF_RGB, 0, 24, 0x000000FF, 0x0000FF00, 0x00FF0000, 0), 1, 3, seed=2)
# Legacy luminance with alpha (R8G8_UNORM).
write("legacy-r8g8-5x3.dds", 5, 3, 1, 1, (DDPF_LUMINANCE | DDPF_ALPHAPIXELS, 0, 16, 0x00FF, 0, 0, 0xFF00), 1, 2,
      seed=3)
# Legacy alpha-only.
write("legacy-a8-4x2.dds", 4, 2, 1, 1, (DDPF_ALPHA, 0, 8, 0, 0, 0, 0xFF), 1, 1, seed=4)
# Legacy volume of R8_UNORM.
write("legacy-r8-volume-4x4x4-3mips.dds", 4, 4, 4, 3, (DDPF_LUMINANCE, 0, 8, 0xFF, 0, 0, 0), 1, 1,
      caps2=0x200000, seed=5)
# Legacy block-compressed, chain down to 1 x 1 (blocks of 4 x 4).
write("legacy-dxt5-8x8-4mips.dds", 8, 8, 1, 4, (DDPF_FOURCC, fourcc("DXT5"), 0, 0, 0, 0, 0), 4, 16, seed=6)
# Legacy half-float by Direct3D 9 format number.
write("legacy-a16b16g16r16f-2x2.dds", 2, 2, 1, 1, (DDPF_FOURCC, 113, 0, 0, 0, 0, 0), 1, 8, seed=7)
# Extension header: sRGB block-compressed.
write("dx10-bc1-srgb-8x4-2mips.dds", 8, 4, 1, 2, DX10, 4, 8, dx10=(72, 3, 0, 1), seed=8)
# Extension header: a cube of half floats (cube bits in caps2 as well).
write("dx10-cube-r16g16b16a16f-4x4-3mips.dds", 4, 4, 1, 3, DX10, 1, 8, caps2=0xFE00, dx10=(10, 3, 4, 1), faces=6,
      seed=9)
# Extension header: an array of two cubes of BC7.
write("dx10-cubearray-bc7-8x8.dds", 8, 8, 1, 1, DX10, 4, 16, caps2=0xFE00, dx10=(98, 3, 4, 2), faces=6, seed=10)
# Extension header: a one-dimensional array.
write("dx10-1d-array-r32f-8-4mips.dds", 8, 1, 1, 4, DX10, 1, 4, dx10=(41, 2, 0, 3), seed=11)
# Extension header: a 2D array of R10G10B10A2_UNORM (written with the extension header in Auto).
write("dx10-array-r10g10b10a2-3x5.dds", 3, 5, 1, 1, DX10, 1, 4, dx10=(24, 3, 0, 2), seed=12)

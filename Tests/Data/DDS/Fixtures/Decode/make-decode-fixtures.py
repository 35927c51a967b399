#!/usr/bin/python3
# Makes the block-compressed and packed DDS fixtures of this folder and what independent decoders
# make of them, for the decoder's peer comparison (Tests/BlockDecode/PeerFixtureTest.cpp).
#
# Files: every BC format that nvcompress and ImageMagick write, from one 16 x 16 RGBA source (mips
# included, so the 2 x 2 and 1 x 1 levels exercise partial blocks); and, for the formats no tool
# here writes (BC4/BC5 signed, BC6H, BC7, 5:6:5, 5:5:5:1, 4:4:4:4), files of seeded random blocks or
# pixels (every BC6H and BC7 mode equally often). Pillow 9.4 writes no block-compressed format.
# Decoders: Pillow, OpenImageIO, ImageMagick, nvdecompress; each one's mip 0 is kept as
# <fixture>.<peer>.bin when it reads the file: 8-bit RGBA, or the half-float bits of RGB for BC6H.
#
# Needs: python3-pil, python3-numpy, python3-openimageio, imagemagick, libnvtt-bin.
# Usage: make-decode-fixtures.py [outdir]
import os
import random
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

import numpy
from PIL import Image
import OpenImageIO as oiio

Here = os.path.dirname(os.path.abspath(__file__))
OutDir = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else Here
ImageMagick = "/usr/bin/convert"
Size = 16


def SourcePixels():
    """RGBA bytes: smooth ramps crossed with a hard edge and a few bright points, alpha varying."""
    Out = bytearray()
    for Y in range(Size):
        for X in range(Size):
            R = (X * 17) & 255
            G = (Y * 15 + (40 if X > Y else 0)) & 255
            B = (255 - X * 9 - Y * 6) & 255 if (X * Y) % 7 else 250
            A = (X * 8 + Y * 8) & 255
            Out += bytes((R, G, B, A))
    return bytes(Out)


def WritePng(Path, Rgba):
    def Chunk(Tag, Data):
        return struct.pack(">I", len(Data)) + Tag + Data + struct.pack(">I", zlib.crc32(Tag + Data) & 0xFFFFFFFF)
    Rows = b"".join(b"\0" + Rgba[Y * Size * 4:(Y + 1) * Size * 4] for Y in range(Size))
    with open(Path, "wb") as File:
        File.write(b"\x89PNG\r\n\x1a\n" + Chunk(b"IHDR", struct.pack(">IIBBBBB", Size, Size, 8, 6, 0, 0, 0)) +
                   Chunk(b"IDAT", zlib.compress(Rows, 9)) + Chunk(b"IEND", b""))


def DdsHeader(Width, Height, PitchOrSize, PixelFormat, Flags=0x1 | 0x2 | 0x4 | 0x1000):
    return struct.pack("<4sIIIIIII44s", b"DDS ", 124, Flags, Height, Width, PitchOrSize, 0, 1, b"\0" * 44) + \
        PixelFormat + struct.pack("<IIIII", 0x1000, 0, 0, 0, 0)


def Dx10File(Code, Data):
    PixelFormat = struct.pack("<II4sIIIII", 32, 0x4, b"DX10", 0, 0, 0, 0, 0)
    return DdsHeader(Size, Size, len(Data), PixelFormat) + struct.pack("<IIIII", Code, 3, 0, 1, 0) + Data


def MaskFile(Bits, Masks, Data):
    Flags = 0x40 | (0x1 if Masks[3] else 0)
    PixelFormat = struct.pack("<IIIIIIII", 32, Flags, 0, Bits, *Masks)
    return DdsHeader(Size, Size, Size * Bits // 8, PixelFormat)[:-20] + struct.pack("<IIIII", 0x1000, 0, 0, 0, 0) + Data


def RandomBlocks(Seed, Kind, NumBlocks, BlockBytes=16):
    Random = random.Random(Seed)
    Data = bytearray(Random.getrandbits(8) for _ in range(NumBlocks * BlockBytes))
    Codes = [0, 1, 2, 6, 10, 14, 18, 22, 26, 30, 3, 7, 11, 15]
    for Block in range(NumBlocks):
        First = Data[Block * BlockBytes]
        if Kind == "bc7":
            Mode = Block % 8
            Data[Block * BlockBytes] = ((First >> (Mode + 1)) << (Mode + 1)) | (1 << Mode)
        elif Kind == "bc6h":
            Code = Codes[Block % len(Codes)]
            Bits = 2 if Code < 2 else 5
            Data[Block * BlockBytes] = ((First >> Bits) << Bits) | Code
    return bytes(Data)


def AsRgba8(Pixels):
    """Grey, grey-alpha, RGB or RGBA pixels (height x width [x channels]) as RGBA bytes."""
    Pixels = numpy.asarray(Pixels)
    Flat = Pixels.reshape(-1, Pixels.shape[-1] if Pixels.ndim == 3 else 1)
    if Flat.shape[1] == 1:
        Flat = numpy.concatenate([Flat, Flat, Flat, numpy.full_like(Flat, 255)], axis=1)
    elif Flat.shape[1] == 2:
        Flat = numpy.concatenate([Flat[:, :1]] * 3 + [Flat[:, 1:2]], axis=1)
    elif Flat.shape[1] == 3:
        Flat = numpy.concatenate([Flat, numpy.full_like(Flat[:, :1], 255)], axis=1)
    return Flat.astype(numpy.uint8).tobytes()


def ReadPillow(Path, bHalf):
    if bHalf:
        return None  # Pillow decodes BC6H to 8 bits only
    try:
        with Image.open(Path) as Decoded:
            Decoded.load()
            if Decoded.mode in ("L", "LA", "RGB", "RGBA"):
                return AsRgba8(numpy.asarray(Decoded))
            return AsRgba8(numpy.asarray(Decoded.convert("RGBA")))
    except Exception:
        return None


def ReadOiio(Path, bHalf):
    Input = oiio.ImageInput.open(Path)
    if not Input:
        return None
    Spec = Input.spec()
    Pixels = Input.read_image(0, 0, 0, Spec.nchannels, "half" if bHalf else "uint8")
    Input.close()
    if Pixels is None:
        return None
    if bHalf:
        return numpy.ascontiguousarray(Pixels.reshape(-1, Spec.nchannels)[:, :3]).view(numpy.uint16).tobytes()
    if Spec.nchannels == 2:  # red, green
        Flat = Pixels.reshape(-1, 2)
        Flat = numpy.concatenate([Flat, numpy.zeros_like(Flat[:, :1]), numpy.full_like(Flat[:, :1], 255)], axis=1)
        return Flat.astype(numpy.uint8).tobytes()
    return AsRgba8(Pixels)


def ReadImageMagick(Path, bHalf):
    if bHalf:
        return None
    Result = subprocess.run([ImageMagick, Path + "[0]", "-depth", "8", "rgba:-"], capture_output=True)
    if Result.returncode != 0 or len(Result.stdout) != Size * Size * 4:
        return None
    return Result.stdout


def ReadNvdecompress(Path, bHalf):
    with open(Path, "rb") as File:
        if File.read(88)[84:88] == b"DX10":
            return None  # it does not know the extension header, and decodes such files as garbage
    with tempfile.TemporaryDirectory() as Work:
        Copy = os.path.join(Work, "in.dds")
        shutil.copyfile(Path, Copy)
        Result = subprocess.run(["nvdecompress", Copy], capture_output=True, cwd=Work)
        Tga = os.path.join(Work, "in.tga")
        if Result.returncode != 0 or not os.path.exists(Tga):
            return None
        with Image.open(Tga) as Decoded:
            return AsRgba8(numpy.asarray(Decoded.convert("RGBA")))


Peers = {"pillow": ReadPillow, "oiio": ReadOiio, "imagemagick": ReadImageMagick, "nvdecompress": ReadNvdecompress}


def Main():
    Source = SourcePixels()
    Lines = []
    with tempfile.TemporaryDirectory() as Work:
        Png = os.path.join(Work, "source.png")
        WritePng(Png, Source)
        Made = []  # (fixture name, DXGI code, how it was made)
        for Option, Code, Label in (("-bc1", 71, "bc1"), ("-bc1a", 71, "bc1a"), ("-bc2", 74, "bc2"),
                                    ("-bc3", 77, "bc3"), ("-bc3n", 77, "bc3n"), ("-bc4", 80, "bc4"),
                                    ("-bc5", 83, "bc5")):
            Name = f"nv-{Label}.dds"
            subprocess.run(["nvcompress", Option, "-alpha", Png, os.path.join(Work, Name)], check=True,
                           capture_output=True)
            Made.append((Name, Code, f"nvcompress {Option} -alpha"))
        # ImageMagick 6.9 writes DXT1 and DXT5 (asked for dxt3, it writes DXT5 too).
        for Compression, Code in (("dxt1", 71), ("dxt5", 77)):
            Name = f"im-{Compression}.dds"
            subprocess.run([ImageMagick, Png, "-define", f"dds:compression={Compression}", os.path.join(Work, Name)],
                           check=True, capture_output=True)
            Made.append((Name, Code, f"convert -define dds:compression={Compression}"))
        NumBlocks = (Size // 4) ** 2
        Generated = [
            ("gen-bc4s.dds", 81, Dx10File(81, RandomBlocks(81, "", NumBlocks, 8))),
            ("gen-bc5s.dds", 84, Dx10File(84, RandomBlocks(84, "", NumBlocks))),
            ("gen-bc6h-uf16.dds", 95, Dx10File(95, RandomBlocks(95, "bc6h", NumBlocks))),
            ("gen-bc6h-sf16.dds", 96, Dx10File(96, RandomBlocks(96, "bc6h", NumBlocks))),
            ("gen-bc7.dds", 98, Dx10File(98, RandomBlocks(98, "bc7", NumBlocks))),
            ("gen-b5g6r5.dds", 85, MaskFile(16, (0xF800, 0x07E0, 0x001F, 0), RandomBlocks(85, "", Size * Size, 2))),
            ("gen-b5g5r5a1.dds", 86,
             MaskFile(16, (0x7C00, 0x03E0, 0x001F, 0x8000), RandomBlocks(86, "", Size * Size, 2))),
            ("gen-b4g4r4a4.dds", 115,
             MaskFile(16, (0x0F00, 0x00F0, 0x000F, 0xF000), RandomBlocks(115, "", Size * Size, 2))),
        ]
        for Name, Code, Bytes in Generated:
            with open(os.path.join(Work, Name), "wb") as File:
                File.write(Bytes)
            Made.append((Name, Code, "seeded random blocks (make-decode-fixtures.py)"))

        for Name, Code, How in Made:
            Path = os.path.join(Work, Name)
            shutil.copyfile(Path, os.path.join(OutDir, Name))
            bHalf = Code in (95, 96)
            Read = []
            for Peer, Reader in Peers.items():
                Pixels = Reader(Path, bHalf)
                if Pixels is not None:
                    with open(os.path.join(OutDir, f"{Name}.{Peer}.bin"), "wb") as File:
                        File.write(Pixels)
                    Read.append(Peer)
            Lines.append(f"# {How}")
            Lines.append(f"{Name} format={Code} peers={','.join(Read)}")
    with open(os.path.join(OutDir, "manifest.txt"), "w") as File:
        File.write("# Decoder fixtures made by make-decode-fixtures.py: file, DXGI code, the peers that read it\n"
                   "# (their mip 0 is <file>.<peer>.bin: RGBA8, or RGB half bits for BC6H).\n")
        File.write("\n".join(Lines) + "\n")


Main()

#!/usr/bin/python3
# Makes the DDS fixtures of this folder with independent tools, and the manifest that says what
# each one must read as. Run by hand when the fixtures change; the tests need only the results.
#
# Needs: python3-pil, imagemagick (/usr/bin/convert), libnvtt-bin (nvcompress, nvassemble),
# python3-openimageio (reads the tool-filtered mip levels). Usage: make-fixtures.py [outdir]
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

from PIL import Image
import OpenImageIO as oiio

Here = os.path.dirname(os.path.abspath(__file__))
OutDir = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else Here
SourceDir = os.path.join(OutDir, "Sources")
ImageMagick = "/usr/bin/convert"

# DXGI codes and results that the manifest names.
BGRA8, B8G8R8, BC1, BC2, BC3, BC4, BC5 = 87, 1001, 71, 74, 77, 80, 83
OK, UNSUPPORTED_FORMAT = 0, 4
LEGACY_FLAG, CUBE_FLAG = 4, 1


def Pattern(Width, Height, Seed, Alpha):
    """RGBA bytes, row after row: every channel varies, alpha too when asked."""
    Out = bytearray()
    for Y in range(Height):
        for X in range(Width):
            R = (X * 32 + Seed * 40) & 255
            G = (Y * 64 + Seed * 16 + 3) & 255
            B = (X * Y * 8 + 17 + Seed * 50) & 255
            A = (255 - X * 16 - Y * 5 - Seed * 7) & 255 if Alpha else 255
            Out += bytes((R, G, B, A))
    return bytes(Out)


def WritePng(Path, Width, Height, Rgba):
    """An 8-bit PNG written by hand, so the sources do not depend on any image tool; RGB when
    every alpha is 255 (tools keep an alpha channel that the file has, even an opaque one)."""
    Channels = 3 if all(Rgba[I] == 255 for I in range(3, len(Rgba), 4)) else 4
    if Channels == 3:
        Rgba = bytes(B for I, B in enumerate(Rgba) if I % 4 != 3)
    def Chunk(Tag, Data):
        return struct.pack(">I", len(Data)) + Tag + Data + struct.pack(">I", zlib.crc32(Tag + Data) & 0xFFFFFFFF)
    Rows = b"".join(b"\0" + Rgba[Y * Width * Channels:(Y + 1) * Width * Channels] for Y in range(Height))
    Png = (b"\x89PNG\r\n\x1a\n" + Chunk(b"IHDR", struct.pack(">IIBBBBB", Width, Height, 8, 6 if Channels == 4 else 2, 0, 0, 0))
           + Chunk(b"IDAT", zlib.compress(Rows, 9)) + Chunk(b"IEND", b""))
    with open(Path, "wb") as File:
        File.write(Png)


def ToBgra(Rgba):
    return b"".join(bytes((Rgba[I + 2], Rgba[I + 1], Rgba[I], Rgba[I + 3])) for I in range(0, len(Rgba), 4))


def ToBgr(Rgba):
    return b"".join(bytes((Rgba[I + 2], Rgba[I + 1], Rgba[I])) for I in range(0, len(Rgba), 4))


def Opaque(Bgra):
    return b"".join(Bgra[I:I + 3] + b"\xff" for I in range(0, len(Bgra), 4))


def MipSizes(Width, Height, NumMips, BlockBytes, Block):
    Sizes = []
    for Level in range(NumMips):
        W, H = max(1, Width >> Level), max(1, Height >> Level)
        Sizes.append(BlockBytes * ((W + Block - 1) // Block) * ((H + Block - 1) // Block))
    return Sizes


def OiioMipAsBgra(Path, Level, Face=0):
    """Mip Level of Path as decoded by OpenImageIO, in blue-first byte order with alpha."""
    Input = oiio.ImageInput.open(Path)
    if not Input.seek_subimage(0, Level):
        raise SystemExit(f"{Path}: no mip {Level} for OpenImageIO")
    Spec = Input.spec()
    Pixels = Input.read_image(0, Level, 0, Spec.nchannels, "uint8")
    Input.close()
    Flat = Pixels.reshape(-1, Spec.nchannels)
    Rows = Flat[Face * Spec.full_height * Spec.width:(Face + 1) * Spec.full_height * Spec.width] if Face else Flat
    Out = bytearray()
    for Pixel in Rows:
        A = int(Pixel[3]) if Spec.nchannels == 4 else 255
        Out += bytes((int(Pixel[2]), int(Pixel[1]), int(Pixel[0]), A))
    return bytes(Out)


def Run(Args, Cwd):
    subprocess.run(Args, cwd=Cwd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


class FFixtures:
    def __init__(self, Work):
        self.Work = Work
        self.Lines = []

    def Add(self, Name, Made, Command, Result, Fields=None, Mips=None, Image0=None):
        """Records one fixture: Made is the tool's output in Work; Mips the expected bytes of
        each mip record (None for block-compressed data, whose size alone is stated)."""
        shutil.copyfile(os.path.join(self.Work, Made), os.path.join(OutDir, Name))
        Line = [Name, f"result={Result}"]
        if Fields:
            Line += [f"{Key}={Value}" for Key, Value in Fields.items()]
        for Index, Bytes in enumerate(Mips or []):
            Line.append(f"mip{Index}={Bytes.hex()}")
        if Image0:
            Line.append(f"bgra0={Image0.hex()}")
        self.Lines.append(f"# {Command}")
        self.Lines.append(" ".join(Line))


def Shape(Format, Width, Height, NumMips, ArraySize, Flags, Sizes):
    return {"format": Format, "dim": 2, "width": Width, "height": Height, "depth": 1, "mips": NumMips,
            "array": ArraySize, "flags": Flags, "sizes": ",".join(str(S) for S in Sizes)}


def CheckFileData(Path, Expected, HeaderSize=128):
    """The tool must have stored exactly what it was given; otherwise the fixture is useless."""
    with open(Path, "rb") as File:
        Data = File.read()[HeaderSize:]
    if Data[:len(Expected)] != Expected:
        raise SystemExit(f"{Path}: the tool changed the pixels")


def Main():
    os.makedirs(SourceDir, exist_ok=True)
    W, H, Face = 8, 4, 4
    Alpha = Pattern(W, H, 0, True)
    Solid = Pattern(W, H, 1, False)
    Faces = [Pattern(Face, Face, 2 + I, True) for I in range(6)]
    Sources = {"pattern-alpha-8x4.png": (W, H, Alpha), "pattern-opaque-8x4.png": (W, H, Solid)}
    Sources.update({f"cube-face{I}-4x4.png": (Face, Face, Faces[I]) for I in range(6)})
    for Name, (SW, SH, Pixels) in Sources.items():
        WritePng(os.path.join(SourceDir, Name), SW, SH, Pixels)

    with tempfile.TemporaryDirectory() as Work:
        for Name in Sources:
            shutil.copyfile(os.path.join(SourceDir, Name), os.path.join(Work, Name))
        F = FFixtures(Work)
        A, O = "pattern-alpha-8x4.png", "pattern-opaque-8x4.png"
        Legacy = LEGACY_FLAG

        # Python Imaging Library: legacy headers without mips.
        Image.open(os.path.join(Work, A)).save(os.path.join(Work, "pil-a.dds"))
        Image.open(os.path.join(Work, O)).convert("RGB").save(os.path.join(Work, "pil-o.dds"))
        Image.open(os.path.join(Work, O)).convert("L").save(os.path.join(Work, "pil-l.dds"))
        Image.open(os.path.join(Work, A)).convert("LA").save(os.path.join(Work, "pil-la.dds"))
        CheckFileData(os.path.join(Work, "pil-a.dds"), ToBgra(Alpha))
        CheckFileData(os.path.join(Work, "pil-o.dds"), ToBgr(Solid))
        F.Add("pil-bgra8.dds", "pil-a.dds", "PIL Image.save(RGBA)", OK,
              Shape(BGRA8, W, H, 1, 1, Legacy, [W * H * 4]), [ToBgra(Alpha)], ToBgra(Alpha))
        F.Add("pil-bgr8.dds", "pil-o.dds", "PIL Image.save(RGB)", OK,
              Shape(B8G8R8, W, H, 1, 1, Legacy, [W * H * 3]), [ToBgr(Solid)], ToBgra(Solid))
        # This tool states 24 and 32 bits for its 8- and 16-bit luminance pixels: no mask row fits.
        F.Add("pil-l8-wrong-bitcount.dds", "pil-l.dds", "PIL Image.save(L)", UNSUPPORTED_FORMAT)
        F.Add("pil-la8-wrong-bitcount.dds", "pil-la.dds", "PIL Image.save(LA)", UNSUPPORTED_FORMAT)

        # ImageMagick: uncompressed 32-bit and 24-bit, a filtered mip chain, BC1 and BC3.
        Run([ImageMagick, A, "-define", "dds:compression=none", "-define", "dds:mipmaps=0", "im-a.dds"], Work)
        Run([ImageMagick, O, "-define", "dds:compression=none", "-define", "dds:mipmaps=0", "im-o.dds"], Work)
        Run([ImageMagick, A, "-define", "dds:compression=none", "im-mips.dds"], Work)
        Run([ImageMagick, A, "-define", "dds:compression=dxt1", "im-bc1.dds"], Work)
        Run([ImageMagick, A, "-define", "dds:compression=dxt5", "im-bc3.dds"], Work)
        CheckFileData(os.path.join(Work, "im-a.dds"), ToBgra(Alpha))
        CheckFileData(os.path.join(Work, "im-o.dds"), ToBgr(Solid))
        CheckFileData(os.path.join(Work, "im-mips.dds"), ToBgra(Alpha))
        F.Add("im-bgra8.dds", "im-a.dds", "convert -define dds:compression=none -define dds:mipmaps=0", OK,
              Shape(BGRA8, W, H, 1, 1, Legacy, [W * H * 4]), [ToBgra(Alpha)], ToBgra(Alpha))
        F.Add("im-bgr8.dds", "im-o.dds", "convert (opaque) -define dds:compression=none -define dds:mipmaps=0", OK,
              Shape(B8G8R8, W, H, 1, 1, Legacy, [W * H * 3]), [ToBgr(Solid)], ToBgra(Solid))
        Mips = [ToBgra(Alpha)] + [OiioMipAsBgra(os.path.join(Work, "im-mips.dds"), L) for L in range(1, 4)]
        F.Add("im-bgra8-mips.dds", "im-mips.dds", "convert -define dds:compression=none (levels 1-3 as OpenImageIO reads them)",
              OK, Shape(BGRA8, W, H, 4, 1, Legacy, MipSizes(W, H, 4, 4, 1)), Mips, ToBgra(Alpha))
        F.Add("im-bc1.dds", "im-bc1.dds", "convert -define dds:compression=dxt1", OK,
              Shape(BC1, W, H, 4, 1, Legacy, MipSizes(W, H, 4, 8, 4)))
        F.Add("im-bc3.dds", "im-bc3.dds", "convert -define dds:compression=dxt5", OK,
              Shape(BC3, W, H, 4, 1, Legacy, MipSizes(W, H, 4, 16, 4)))

        # NVIDIA Texture Tools 2.0: uncompressed with and without mips, every BC FourCC it has.
        Run(["nvcompress", "-rgb", "-alpha", "-nomips", A, "nv-a.dds"], Work)
        Run(["nvcompress", "-rgb", "-alpha", A, "nv-mips.dds"], Work)
        CheckFileData(os.path.join(Work, "nv-a.dds"), ToBgra(Alpha))
        CheckFileData(os.path.join(Work, "nv-mips.dds"), ToBgra(Alpha))
        F.Add("nv-bgra8.dds", "nv-a.dds", "nvcompress -rgb -alpha -nomips", OK,
              Shape(BGRA8, W, H, 1, 1, Legacy, [W * H * 4]), [ToBgra(Alpha)], ToBgra(Alpha))
        Mips = [ToBgra(Alpha)] + [OiioMipAsBgra(os.path.join(Work, "nv-mips.dds"), L) for L in range(1, 4)]
        F.Add("nv-bgra8-mips.dds", "nv-mips.dds", "nvcompress -rgb -alpha (levels 1-3 as OpenImageIO reads them)", OK,
              Shape(BGRA8, W, H, 4, 1, Legacy, MipSizes(W, H, 4, 4, 1)), Mips, ToBgra(Alpha))
        for Option, Format, BlockBytes, Input, Label in (
                ("-bc1", BC1, 8, O, "bc1-dxt1"), ("-bc2", BC2, 16, A, "bc2-dxt3"), ("-bc3", BC3, 16, A, "bc3-dxt5"),
                ("-bc4", BC4, 8, O, "bc4-ati1"), ("-bc5", BC5, 16, O, "bc5-ati2")):
            Args = ["nvcompress", Option] + (["-alpha"] if Input == A else []) + [Input, f"nv-{Label}.dds"]
            Run(Args, Work)
            F.Add(f"nv-{Label}.dds", f"nv-{Label}.dds", " ".join(Args[:-2]), OK,
                  Shape(Format, W, H, 4, 1, Legacy, MipSizes(W, H, 4, BlockBytes, 4)))

        # A legacy cube map: six faces, caps2 cube bits, no mips.
        Run(["nvassemble", "-cube"] + [f"cube-face{I}-4x4.png" for I in range(6)], Work)
        CheckFileData(os.path.join(Work, "output.dds"), b"".join(ToBgra(P) for P in Faces))
        F.Add("nv-cube-bgra8.dds", "output.dds", "nvassemble -cube (six 4x4 faces)", OK,
              Shape(BGRA8, Face, Face, 1, 6, Legacy | CUBE_FLAG, [Face * Face * 4] * 6),
              [ToBgra(P) for P in Faces], ToBgra(Faces[0]))

    with open(os.path.join(OutDir, "manifest.txt"), "w") as File:
        File.write("# DDS fixtures made by make-fixtures.py. One fixture a line: file, the reader's result code,\n"
                   "# then for readable files the shape (format = DXGI code, flags = FDDSFile flags, sizes =\n"
                   "# bytes of each mip record), mipN = exact bytes of mip record N (absent for block-compressed\n"
                   "# data, whose bytes are the file's bytes after the 128-byte header), bgra0 = mip 0 as a\n"
                   "# BGRA8 image. The line before each fixture names the tool and its options.\n")
        File.write("\n".join(F.Lines) + "\n")


Main()

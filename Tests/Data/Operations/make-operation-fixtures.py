#!/usr/bin/python3
# Makes the fixtures of the image-operation tests (Tests/Operations): raw little-endian pixels, no
# headers, each file's layout named below.
#
# From OpenImageIO's oiiotool, on a 7 x 5 float RGBA source read and written as OpenEXR (EXR
# leaves alpha alone on reading, where PNG readers may premultiply):
#   source.rgba32f                  the source, seeded random values in [0, 2), alpha in [0, 1]
#                                   with some 0 and 1
#   flop.rgba32f, flip.rgba32f,     --flop (left for right), --flip (top for bottom), both
#   flip-flop.rgba32f
#   swizzle-bra1.rgba32f            --ch R=B,G=R,B=A,A=1
#   swizzle-000r.rgba32f            --ch R=0,G=0,B=0,A=R
#   premult.rgba32f, unpremult.rgba32f   --premult, --unpremult
# Each of these is also computed with numpy here and the script stops if the two disagree
# (beyond the differences listed where they are compared).
#
# From numpy alone, 8-bit colour in linear light (IEC 61966-2-1 and the 2.2 power in double
# precision, each decoded value rounded to float as the host's tables hold it):
#   alpha8.u8                       the 16 alpha values of the tables
#   table8.u8                       for Linear, sRGB, Pow22 (in that order) and then premultiply,
#                                   unpremultiply: 16 rows (one per alpha) of 256 results (one per
#                                   code); 6 x 16 x 256 bytes
#   reconstruct-z.u8                blue of an unsigned 8-bit normal rebuilt from red and green:
#                                   256 rows (green) of 256 results (red)
# And for the 16-bit and half formats, 512 seeded random pixels each:
#   pixels.rgba16, premult.rgba16, unpremult.rgba16
#   pixels.rgba16f, premult.rgba16f, unpremult.rgba16f
#
# Needs: python3-numpy, python3-openimageio, openimageio-tools.
# Usage: make-operation-fixtures.py [outdir]
import os
import subprocess
import sys
import tempfile

import numpy
import OpenImageIO as oiio

Here = os.path.dirname(os.path.abspath(__file__))
OutDir = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else Here
Random = numpy.random.default_rng(25)
Width, Height = 7, 5


def Save(Name, Array):
    with open(os.path.join(OutDir, Name), "wb") as File:
        File.write(numpy.ascontiguousarray(Array).astype(Array.dtype.newbyteorder("<")).tobytes())


def WriteExr(Path, Pixels):
    Output = oiio.ImageOutput.create(Path)
    Output.open(Path, oiio.ImageSpec(Width, Height, 4, oiio.FLOAT))
    Output.write_image(Pixels)
    Output.close()


def ReadExr(Path):
    Input = oiio.ImageInput.open(Path)
    Pixels = Input.read_image("float")
    Input.close()
    return Pixels.reshape(Height, Width, 4)


def Oiiotool(Source, *Arguments):
    with tempfile.TemporaryDirectory() as Dir:
        In = os.path.join(Dir, "in.exr")
        Out = os.path.join(Dir, "out.exr")
        WriteExr(In, Source)
        subprocess.run(["oiiotool", In, *Arguments, "-o", Out], check=True)
        return ReadExr(Out)


def Expect(Name, Peer, Ours):
    if not numpy.array_equal(Peer.view(numpy.uint32), Ours.astype(numpy.float32).view(numpy.uint32)):
        sys.exit(Name + ": oiiotool and numpy disagree")
    Save(Name, Peer)


def PeerFixtures():
    Source = Random.uniform(0.0, 2.0, (Height, Width, 4)).astype(numpy.float32)
    Alpha = Random.uniform(0.0, 1.0, (Height, Width)).astype(numpy.float32)
    Alpha[0, 0:3] = 0.0
    Alpha[1, 0:2] = 1.0
    Source[:, :, 3] = Alpha
    Save("source.rgba32f", Source)
    Expect("flop.rgba32f", Oiiotool(Source, "--flop"), Source[:, ::-1, :])
    Expect("flip.rgba32f", Oiiotool(Source, "--flip"), Source[::-1, :, :])
    Expect("flip-flop.rgba32f", Oiiotool(Source, "--flip", "--flop"), Source[::-1, ::-1, :])
    One = numpy.ones((Height, Width), numpy.float32)
    Zero = numpy.zeros((Height, Width), numpy.float32)
    Expect("swizzle-bra1.rgba32f", Oiiotool(Source, "--ch", "R=B,G=R,B=A,A=1"),
           numpy.stack([Source[:, :, 2], Source[:, :, 0], Source[:, :, 3], One], axis=2))
    Expect("swizzle-000r.rgba32f", Oiiotool(Source, "--ch", "R=0,G=0,B=0,A=R"),
           numpy.stack([Zero, Zero, Zero, Source[:, :, 0]], axis=2))
    Premultiplied = Source.copy()
    Premultiplied[:, :, 0:3] *= Source[:, :, 3:4]
    Expect("premult.rgba32f", Oiiotool(Source, "--premult"), Premultiplied)
    Straight = Source.copy()
    Safe = numpy.where(Source[:, :, 3:4] == 0.0, numpy.float32(1.0), Source[:, :, 3:4])
    Straight[:, :, 0:3] /= Safe
    Expect("unpremult.rgba32f", Oiiotool(Source, "--unpremult"), Straight)


def DecodeSrgb(V):
    return numpy.where(V <= 0.04045, V / 12.92, ((V + 0.055) / 1.055) ** 2.4)


def EncodeSrgb(L):
    return numpy.where(L <= 0.0031308, 12.92 * L, 1.055 * L ** (1.0 / 2.4) - 0.055)


def ByteTables():
    Alphas = numpy.array([0, 1, 2, 3, 17, 51, 64, 100, 127, 128, 129, 200, 217, 253, 254, 255], numpy.int64)
    Save("alpha8.u8", Alphas.astype(numpy.uint8))
    Codes = numpy.arange(256, dtype=numpy.int64)
    C, A = numpy.meshgrid(Codes, Alphas)
    Tables = []
    # Linear: integers rounded to nearest, halves up where they occur.
    Tables.append((C * A * 2 + 255) // 510)
    Tables.append(numpy.where(A == 0, C, numpy.minimum(255, (C * 255 * 2 + A) // numpy.maximum(2 * A, 1))))
    Curves = {
        "sRGB": (lambda V: DecodeSrgb(V), lambda L: EncodeSrgb(L)),
        "Pow22": (lambda V: V ** 2.2, lambda L: L ** (1.0 / 2.2)),
    }
    for Name in ("sRGB", "Pow22"):
        Decode, Encode = Curves[Name]
        Linear = Decode(C / 255.0).astype(numpy.float32).astype(numpy.float64)
        Premultiplied = (Linear * A / 255.0).astype(numpy.float32).astype(numpy.float64)
        Tables.append(numpy.floor(255.0 * Encode(numpy.clip(Premultiplied, 0.0, 1.0)) + 0.5))
        Straight = (Linear * 255.0 / numpy.maximum(A, 1)).astype(numpy.float32).astype(numpy.float64)
        Unpremultiplied = numpy.floor(255.0 * Encode(numpy.clip(Straight, 0.0, 1.0)) + 0.5)
        Tables.append(numpy.where(A == 0, C, Unpremultiplied))
    Save("table8.u8", numpy.stack(Tables).astype(numpy.uint8))


def ReconstructZTable():
    Codes = numpy.arange(256, dtype=numpy.float64)
    R, G = numpy.meshgrid(Codes, Codes)
    X = 2.0 * (R / 255.0) - 1.0
    Y = 2.0 * (G / 255.0) - 1.0
    Z = numpy.sqrt(numpy.maximum(0.0, 1.0 - X * X - Y * Y))
    Save("reconstruct-z.u8", numpy.floor(numpy.clip(Z * 0.5 + 0.5, 0.0, 1.0) * 255.0 + 0.5).astype(numpy.uint8))


def WidePixels():
    Count = 512
    Values = Random.integers(0, 65536, (Count, 4), dtype=numpy.int64)
    Values[0:8, 3] = [0, 1, 2, 65535, 65534, 32768, 32767, 3]
    Values[8:16, 0:3] = 65535
    Save("pixels.rgba16", Values.astype(numpy.uint16))
    C, A = Values[:, 0:3], Values[:, 3:4]
    Save("premult.rgba16", numpy.hstack([(C * A * 2 + 65535) // 131070, A]).astype(numpy.uint16))
    Straight = numpy.minimum(65535, (C * 65535 * 2 + A) // numpy.maximum(2 * A, 1))
    Save("unpremult.rgba16", numpy.hstack([numpy.where(A == 0, C, Straight), A]).astype(numpy.uint16))

    # Finite halves of either sign up to 4 for colour, alpha in [0, 1] with zeros and subnormals.
    Colour = Random.uniform(-4.0, 4.0, (Count, 3)).astype(numpy.float16)
    Colour[0:4, 0] = numpy.array([0.0, 65504.0, 6e-8, -0.0], numpy.float16)
    Alpha = Random.uniform(0.0, 1.0, (Count, 1)).astype(numpy.float16)
    Alpha[0:6, 0] = numpy.array([0.0, 1.0, 6e-8, 1e-4, 0.5, 0.0], numpy.float16)
    Save("pixels.rgba16f", numpy.hstack([Colour, Alpha]))
    C64, A64 = Colour.astype(numpy.float64), Alpha.astype(numpy.float64)
    Save("premult.rgba16f", numpy.hstack([(C64 * A64).astype(numpy.float16), Alpha]))
    Divided = (C64 / numpy.where(A64 == 0.0, 1.0, A64)).astype(numpy.float16)
    Save("unpremult.rgba16f", numpy.hstack([numpy.where(A64 == 0.0, Colour, Divided), Alpha]))


if __name__ == "__main__":
    with numpy.errstate(over="ignore"):
        PeerFixtures()
        ByteTables()
        ReconstructZTable()
        WidePixels()

#!/usr/bin/python3
# Reads the DDS files our writer made (see WriterSamplesTest.cpp) with independent readers and
# compares shape and pixels with samples.txt; and the faulty files of FaultySamplesTest.cpp with
# what our lenient reader shows of them (faulty.txt). A reader may refuse a file unless samples.txt says
# it must read it; a reader that reads a file must show exactly the expected pixels.
# Usage: check-independent-readers.py <samples directory>
import os
import subprocess
import sys

import numpy

Directory = sys.argv[1]
ImageMagick = "/usr/bin/convert"


class FRefused(Exception):
    pass


def ParseSamples():
    Samples = []
    Listings = [Name for Name in ("samples.txt", "faulty.txt") if os.path.exists(os.path.join(Directory, Name))]
    for Line in (Line for Name in Listings for Line in open(os.path.join(Directory, Name))):
        Fields = dict(Word.split("=", 1) for Word in Line.split())
        Records = []
        for Index in range(int(Fields["mips"]) * int(Fields["faces"])):
            Size, Hex = Fields[f"rec{Index}"].split(":")
            Width, Height = (int(V) for V in Size.split("x"))
            Records.append((Width, Height, bytes.fromhex(Hex)))
        Samples.append({"file": Fields["file"], "channels": int(Fields["channels"]), "mips": int(Fields["mips"]),
                        "scaled": Fields["scaled"] == "1", "must": [R for R in Fields["must"].split(",") if R],
                        "records": Records})
    return Samples


def AsChannels(Pixels, NumChannels, Channels):
    """Pixels (height x width x NumChannels) as the channels the sample expects: RGBA, opaque when
    the reader has no alpha, luminance with alpha, or luminance alone."""
    Pixels = numpy.asarray(Pixels).reshape(-1, NumChannels)
    if Channels == 2:
        if NumChannels != 2:
            raise FRefused(f"{NumChannels} channels for a luminance-alpha file")
        return Pixels.reshape(-1)
    if Channels == 1:
        if NumChannels not in (1, 2):
            raise FRefused(f"{NumChannels} channels for a luminance file")
        return Pixels[:, 0]
    if NumChannels == 3:
        Alpha = numpy.full((Pixels.shape[0], 1), 1.0 if Pixels.dtype.kind == "f" else 255, dtype=Pixels.dtype)
        Pixels = numpy.concatenate([Pixels, Alpha], axis=1)
    if Pixels.shape[1] != 4:
        raise FRefused(f"{NumChannels} channels")
    return Pixels.reshape(-1)


def ReadPil(Path, Sample):
    from PIL import Image
    try:
        Im = Image.open(Path)
        Im.load()
    except Exception as Error:
        raise FRefused(str(Error).splitlines()[0])
    if Sample["scaled"]:
        raise FRefused("8-bit reader for a float file")
    Mode = {1: "L", 2: "LA"}.get(Sample["channels"], "RGBA")
    return [(Im.size, numpy.frombuffer(Im.convert(Mode).tobytes(), dtype=numpy.uint8), 1)]


def ReadImageMagick(Path, Sample):
    Kind = {1: "gray", 2: "graya"}.get(Sample["channels"], "rgba")
    Size = subprocess.run(["/usr/bin/identify", "-format", "%w %h\n", Path + "[0]"], capture_output=True, text=True)
    Raw = subprocess.run([ImageMagick, Path + "[0]", "-depth", "8", f"{Kind}:-"], capture_output=True)
    if Size.returncode != 0 or Raw.returncode != 0:
        raise FRefused((Size.stderr or Raw.stderr.decode()).strip().splitlines()[0])
    if Sample["scaled"]:
        raise FRefused("its 16-bit quanta cannot show the float values exactly")
    Width, Height = (int(V) for V in Size.stdout.split()[:2])
    return [((Width, Height), numpy.frombuffer(Raw.stdout, dtype=numpy.uint8), 1)]


def ReadOiio(Path, Sample):
    import OpenImageIO as oiio
    Input = oiio.ImageInput.open(Path)
    if not Input:
        raise FRefused(oiio.geterror().splitlines()[0])
    Levels = []
    for Level in range(Sample["mips"]):
        if not Input.seek_subimage(0, Level):
            break
        Spec = Input.spec()
        # A cube map comes as its six faces stacked, each full_height rows high.
        Cube = Spec.getattribute("textureformat") == "CubeFace Environment"
        if Cube and Level > 0:
            # This version gives every level after the first the size of the level above it (the
            # data of the level sits in the first rows of each face), so only level 0 is compared.
            break
        Pixels = Input.read_image(0, Level, 0, Spec.nchannels, "float" if Sample["scaled"] else "uint8")
        if Pixels is None:
            raise FRefused(Input.geterror().splitlines()[0])
        Faces = Spec.height // Spec.full_height if Cube else 1
        Levels.append(((Spec.width, Spec.height // Faces), AsChannels(Pixels, Spec.nchannels, Sample["channels"]),
                       Faces))
    Input.close()
    return Levels


Readers = {"pil": ReadPil, "imagemagick": ReadImageMagick, "oiio": ReadOiio}


def SwapRedBlue(Rgba):
    return b"".join(bytes((Rgba[I + 2], Rgba[I + 1], Rgba[I], Rgba[I + 3])) for I in range(0, len(Rgba), 4))


def PaddedReadAs24Bit(Rgba):
    """32-bit blue-first pixels with a padding byte, read by a reader that takes them as 24-bit."""
    Stored = b"".join(bytes((Rgba[I + 2], Rgba[I + 1], Rgba[I], 0)) for I in range(0, len(Rgba), 4))
    return b"".join(bytes((Stored[I + 2], Stored[I + 1], Stored[I], 255)) for I in range(0, len(Rgba) // 4 * 3, 3))


# Reader flaws seen with the Debian versions: the reader's picture is then the expected one
# transformed as stated, and proves nothing about our file either way.
def EachByteAsGrey(GreyAlpha):
    """Grey-alpha pixels as read by a reader that takes a stated 8 bits a pixel: pixel i is byte i
    of the data as grey, with alpha 0."""
    return b"".join(bytes((GreyAlpha[I], 0)) for I in range(len(GreyAlpha) // 2))


KnownFlaws = {
    ("oiio", "a8l8-8-bit-count.dds"): ("takes the stated 8 bits a pixel", EachByteAsGrey),
    ("imagemagick", "rgba8-legacy.dds"): ("ignores the channel masks of 32-bit files", SwapRedBlue),
    ("imagemagick", "rgba8-cube-compat.dds"): ("ignores the channel masks of 32-bit files", SwapRedBlue),
    ("pil", "bgrx8-legacy.dds"): ("reads 32-bit pixels without alpha as 24-bit", PaddedReadAs24Bit),
}


# Readers not run on a file, and why.
NotRun = {
    ("oiio", "l8-flagged-rgb.dds"): "this version loops without end on luminance flagged RGB",
    ("oiio", "pil-la8-rgba-layout.dds"): "reads the stated 32 bits a pixel, past the end of the data",
}


def Compare(Sample, Levels, Transform=None):
    """The levels a reader gave (largest first, of face 0 or of every face of a cube) against the
    expected records, which hold every level of face 0, then every level of face 1, and so on."""
    for Level, (Size, Pixels, Faces) in enumerate(Levels):
        Width, Height, _ = Sample["records"][Level]
        Expected = b"".join(Sample["records"][Face * Sample["mips"] + Level][2] for Face in range(Faces))
        Expected = Transform(Expected) if Transform else Expected
        if tuple(Size) != (Width, Height):
            return f"level {Level}: {Size[0]}x{Size[1]}, expected {Width}x{Height}"
        Want = numpy.frombuffer(Expected, dtype=numpy.uint8)
        Got = numpy.asarray(Pixels).reshape(-1)
        if Sample["scaled"]:
            Want = Want.astype(numpy.float32) / numpy.float32(256)
        if Got.shape != Want.shape or not numpy.array_equal(Got, Want):
            First = next((I for I in range(min(len(Got), len(Want))) if Got[I] != Want[I]), min(len(Got), len(Want)))
            return f"level {Level}: first difference at value {First}"
    return None


def Main():
    Failures = []
    Counts = {}
    for Sample in ParseSamples():
        Path = os.path.join(Directory, Sample["file"])
        Row = []
        for Name, Read in Readers.items():
            if (Name, Sample["file"]) in NotRun:
                Row.append(f"{Name}: not run ({NotRun[(Name, Sample['file'])]})")
                continue
            try:
                Levels = Read(Path, Sample)
                Problem = Compare(Sample, Levels)
            except FRefused as Refusal:
                Row.append(f"{Name}: refused ({Refusal})")
                if Name in Sample["must"]:
                    Failures.append(f"{Sample['file']}: {Name} must read it but refused: {Refusal}")
                continue
            Flaw = KnownFlaws.get((Name, Sample["file"]))
            if Problem and Flaw and not Compare(Sample, Levels, Flaw[1]):
                Row.append(f"{Name}: differs as known ({Flaw[0]})")
            elif Problem:
                Row.append(f"{Name}: MISMATCH {Problem}")
                Failures.append(f"{Sample['file']}: {Name}: {Problem}")
            else:
                Faces = f", {Levels[0][2]} faces" if Levels and Levels[0][2] > 1 else ""
                Row.append(f"{Name}: same ({len(Levels)} level{'s' if len(Levels) != 1 else ''}{Faces})")
                Counts[Sample["file"]] = Counts.get(Sample["file"], 0) + 1
        print(f"{Sample['file']:24} " + "; ".join(Row))
    Agreed = sum(1 for Count in Counts.values() if Count >= 2)
    print(f"{Agreed} files read identically by at least two independent readers")
    if Failures:
        print("\n".join(["FAILED:"] + Failures))
        return 1
    return 0


sys.exit(Main())

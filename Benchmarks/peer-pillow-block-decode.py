#!/usr/bin/python3
# Pillow's BC decoders on the cases of BlockDecodeBenchmark.cpp: a 4096 x 4096 file of seeded random
# blocks per format (every BC6H and BC7 mode equally often), opened from memory and decoded; prints
# the median of five runs and blocks per second. Pillow decodes on one thread.
# Needs python3-pil. Usage: peer-pillow-block-decode.py (Benchmarks/stats-processes.py imports its
# files).
import io
import random
import statistics
import struct
import time

from PIL import Image

Size = 4096
Cases = [("BC1", 71, 8, b"DXT1"), ("BC3", 77, 16, b"DXT5"), ("BC5", 83, 16, b"ATI2"), ("BC6H", 95, 16, None),
         ("BC7", 98, 16, None)]
Bc6hCodes = [0, 1, 2, 6, 10, 14, 18, 22, 26, 30, 3, 7, 11, 15]


def Blocks(Code, BlockBytes):
    Random = random.Random(Code)
    NumBlocks = (Size // 4) ** 2
    Data = bytearray(Random.randbytes(NumBlocks * BlockBytes))
    for Block in range(NumBlocks):
        First = Data[Block * BlockBytes]
        if Code == 98:
            Mode = Block % 8
            Data[Block * BlockBytes] = ((First >> (Mode + 1)) << (Mode + 1)) | (1 << Mode)
        elif Code == 95:
            Mode = Bc6hCodes[Block % 14]
            Bits = 2 if Mode < 2 else 5
            Data[Block * BlockBytes] = ((First >> Bits) << Bits) | Mode
    return bytes(Data)


def File(Code, FourCC, Data):
    Header = struct.pack("<4sIIIIIII44sII4sIIIIIIIIII", b"DDS ", 124, 0x1 | 0x2 | 0x4 | 0x1000 | 0x80000, Size, Size,
                         len(Data), 0, 1, b"\0" * 44, 32, 0x4, FourCC or b"DX10", 0, 0, 0, 0, 0, 0x1000, 0, 0, 0, 0)
    if FourCC:
        return Header + Data
    return Header + struct.pack("<IIIII", Code, 3, 0, 1, 0) + Data


def Main():
    for Name, Code, BlockBytes, FourCC in Cases:
        Bytes = File(Code, FourCC, Blocks(Code, BlockBytes))
        Times = []
        for Run in range(5):
            Start = time.perf_counter()
            with Image.open(io.BytesIO(Bytes)) as Decoded:
                Decoded.load()
            Times.append(time.perf_counter() - Start)
        Median = statistics.median(Times)
        print(f"{Name}-4096/one/Pillow: {Median * 1000:.1f} ms, {(Size // 4) ** 2 / Median / 1e6:.1f} M blocks/s")


if __name__ == "__main__":
    Main()

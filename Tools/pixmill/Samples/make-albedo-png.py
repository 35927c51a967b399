#!/usr/bin/env python3
# Makes Albedo.png, the PNG sample that the README's first command feeds to pixmill: 64 x 64
# 8-bit RGBA written by Pillow (no colour chunks, so readers take it as sRGB). Each pixel is
#   R = 4x, G = 4y, B = 255 - 2(x + y), A = 128 inside the circle of radius 10 about (32, 32), else 255,
# which Tests/Tool/SampleTest.cpp checks pixel by pixel.
# Run: python3 Tools/pixmill/Samples/make-albedo-png.py (needs python3-pil).
import os
from PIL import Image

Size = 64
Pixels = []
for Y in range(Size):
    for X in range(Size):
        Inside = (X - 32) ** 2 + (Y - 32) ** 2 < 100
        Pixels.append((4 * X, 4 * Y, 255 - 2 * (X + Y), 128 if Inside else 255))
Picture = Image.new("RGBA", (Size, Size))
Picture.putdata(Pixels)
Picture.save(os.path.join(os.path.dirname(os.path.abspath(__file__)), "Albedo.png"), optimize=True)

#!/usr/bin/python3
# The whole-process benchmarks' PNG input: 4096 x 4096 8-bit RGBA of smooth gradients, a pattern
# and a little seeded noise, so that it compresses like a photograph-sized texture (about 28 MB),
# with some alpha below 255. Needs python3-pil and python3-numpy. Usage: make-big-png.py OUT.png
import sys

import numpy as np
from PIL import Image

n = 4096
y, x = np.mgrid[0:n, 0:n].astype(np.float32)
noise = np.random.default_rng(1).integers(0, 8, (n, n, 4))
alpha = np.full((n, n), 255.0)
alpha[::7, ::5] = 128
rgba = np.stack([x / n * 255, y / n * 255, 128 + 100 * np.sin(x / 37.0) * np.cos(y / 53.0), alpha], -1) + noise
Image.fromarray(np.clip(rgba, 0, 255).astype(np.uint8), "RGBA").save(sys.argv[1])

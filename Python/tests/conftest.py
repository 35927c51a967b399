"""Shared fixtures of the package's tests: the bundled samples and small PNG surgery."""

import os
import pathlib
import signal
import struct
import subprocess
import sys
import zlib

import numpy as np
import pytest

import pixmill

SAMPLES = pathlib.Path(os.environ.get("PIXMILL_SAMPLES", pathlib.Path(__file__).parents[2] / "Tools/pixmill/Samples"))
SANITIZED = os.environ.get("PIXMILL_SANITIZED") == "1"


@pytest.fixture
def albedo_png():
    return SAMPLES / "Albedo.png"


@pytest.fixture
def sky_cube_dds():
    return SAMPLES / "SkyCube.dds"


def png_with_chunk(png, kind, payload):
    """The PNG bytes with one chunk inserted right after IHDR (signature 8 bytes, IHDR 25)."""
    body = kind + payload
    chunk = struct.pack(">I", len(payload)) + body + struct.pack(">I", zlib.crc32(body))
    return png[:33] + chunk + png[33:]


def noise(shape, dtype, seed=1):
    """Seeded values over the dtype's whole range (floats: finite halves of both signs)."""
    generator = np.random.default_rng(seed)
    dtype = np.dtype(dtype)
    if dtype.kind == "u":
        return generator.integers(0, np.iinfo(dtype).max, size=shape, endpoint=True, dtype=dtype)
    return generator.uniform(-4, 4, size=shape).astype(dtype)


def lossless_copy(array):
    """A DDS round trip, which keeps every raw format as it is."""
    return pixmill.imread(pixmill.imwrite(None, array, container="dds"))


def kill_repeatedly(script, arguments, attempts, first_wait, step):
    """Runs script (which prints "ready" before its loop of work) and kills it with SIGKILL,
    attempts times, each a little later in the work than the one before; yields after each kill."""
    for attempt in range(attempts):
        child = subprocess.Popen([sys.executable, "-c", script, *map(str, arguments)], stdout=subprocess.PIPE)
        assert child.stdout.readline() == b"ready\n"
        try:
            child.wait(timeout=first_wait + step * attempt)
        except subprocess.TimeoutExpired:
            pass
        child.send_signal(signal.SIGKILL)
        child.wait()
        child.stdout.close()
        yield attempt

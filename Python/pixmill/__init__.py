"""Pixmill for Python: textures as numpy arrays, read and written by the pixmill libraries.

Arrays are height x width x channels in C order (slices first when an image has several), RGBA by
default, BGRA on request; grey and red-only images are two-dimensional. The dtypes are uint8,
uint16, float16 and float32, one raw format each per channel count (``ARRAY_FORMATS``). Every
call that decodes, encodes, filters or touches a file runs without the interpreter's lock.
"""

import ctypes as _ctypes
import os as _os
from dataclasses import dataclass as _dataclass

import numpy as _np


def _load_runtimes_before_the_library():
    # libPixmill defines the global operator new and delete, so that the libraries' allocations
    # go to the host allocator. In a Python process that must stay the libraries' own affair:
    # the host allocator ends the process where operator new would throw, and other extensions
    # (OpenImageIO, numpy's C++ parts) expect the C++ runtime's. The C++ runtime and the
    # scheduler are therefore loaded, and bound to their own operators, before the library is;
    # an extension loaded afterwards binds to them too.
    for Name in ("libstdc++.so.6", "libtbb.so.12"):
        try:
            _ctypes.CDLL(Name)
        except OSError:
            pass


_load_runtimes_before_the_library()

from . import _pixmill  # noqa: E402
from ._pixmill import (  # noqa: E402,F401
    ARRAY_FORMATS,
    DecodeError,
    Texture,
    LossyConversionWarning,
    OverBudgetError,
    PixmillWarning,
    get_max_threads,
    memory_budget,
    release_memory,
    retained_memory,
    set_max_threads,
    set_retained_memory_cap,
)

__all__ = [
    "ARRAY_FORMATS",
    "Comparison",
    "DecodeError",
    "Texture",
    "compare",
    "convert",
    "ImageProperties",
    "LossyConversionWarning",
    "OverBudgetError",
    "PixmillWarning",
    "Stats",
    "get_max_threads",
    "immeta",
    "improps",
    "imread",
    "imread_with_info",
    "imwrite",
    "memory_budget",
    "mip_chain",
    "open",
    "release_memory",
    "resize",
    "retained_memory",
    "set_max_threads",
    "set_memory_budget",
    "set_retained_memory_cap",
    "stats",
]

# (dtype, channels) -> raw format, and back; BGRA8 arrays are RGBA unless asked otherwise.
_FORMAT_OF = {(_np.dtype(DType), Channels): Format for Format, DType, Channels in ARRAY_FORMATS}
_LAYOUT_OF = {Format: (_np.dtype(DType), Channels) for Format, DType, Channels in ARRAY_FORMATS}


def _source(uri):
    """A str path, or the bytes of a bytes-like object (which cannot change during the call)."""
    if isinstance(uri, (bytes, bytearray, memoryview)):
        return bytes(uri)
    return _os.fsdecode(_os.fspath(uri))


def _order(order):
    if order not in ("RGBA", "BGRA"):
        raise ValueError(f"order must be 'RGBA' or 'BGRA', not {order!r}")
    return order == "BGRA"


def _layout(image, gamma, order):
    """(C-order array laid out for its raw format, raw format, gamma) of an image array."""
    Array = _np.asarray(image)
    if Array.ndim not in (2, 3, 4):
        raise ValueError(f"an image is 2-D (grey), 3-D (height, width, channels) or 4-D (slices first), not {Array.ndim}-D")
    if Array.ndim == 2:
        Array = Array[..., _np.newaxis]
    Channels = Array.shape[-1]
    if Channels not in (1, 2, 3, 4):
        raise ValueError(f"an image has 1 to 4 channels, not {Channels}")
    if (Array.dtype, 4) not in _FORMAT_OF:
        raise TypeError(f"image arrays are uint8, uint16, float16 or float32, not {Array.dtype}")
    if Channels == 1:
        Format = _FORMAT_OF[(Array.dtype, 1)]
        Array = Array[..., 0]
    else:
        BlueFirst = _order(order)
        if Channels == 2:  # grey with alpha: the grey becomes red, green and blue
            Array = _np.concatenate([Array[..., :1]] * 3 + [Array[..., 1:]], axis=-1)
            BlueFirst = False
        if Array.shape[-1] == 3:
            Opaque = _np.iinfo(Array.dtype).max if Array.dtype.kind == "u" else 1.0
            Array = _np.concatenate([Array, _np.full(Array.shape[:-1] + (1,), Opaque, Array.dtype)], axis=-1)
        Format = _FORMAT_OF[(Array.dtype, 4)]
        if BlueFirst != (Format == "BGRA8"):
            Array = Array[..., [2, 1, 0, 3]]
    if gamma is None:
        gamma = "sRGB" if Array.dtype == _np.uint8 else "Linear"
    return _np.ascontiguousarray(Array), Format, gamma


def imread(uri, *, index=0, mip=0, order="RGBA", container=None, max_memory=None, lenient=False):
    """Decodes an image file (a path or its bytes) into an array.

    A DDS file gives mip ``mip`` of array element (cube face) ``index``, all slices of a volume;
    other containers have one image. ``max_memory`` refuses, with OverBudgetError, a file whose
    image would take more bytes (the process's budget, ``memory_budget()``, by default).
    ``lenient`` reads DDS files that known writers got wrong, noting each repair. Notes arrive as
    PixmillWarning. Raises OSError for the file, DecodeError for its bytes, IndexError for a mip
    the file lacks. ``container`` names what bytes without a signature hold (TGA).
    """
    Array, _, _ = _pixmill._read(_source(uri), container or "", _order(order), max_memory, index, mip, lenient)
    return Array


def imread_with_info(uri, *, index=0, mip=0, order="RGBA", container=None, max_memory=None, lenient=False):
    """imread, and the raw format and gamma space the pixels were decoded into."""
    Array, Format, Gamma = _pixmill._read(_source(uri), container or "", _order(order), max_memory, index, mip, lenient)
    return Array, {"format": Format, "gamma": Gamma}


def imwrite(uri, image, *, gamma=None, order="RGBA", container=None, lossy="warn", jpeg_quality=90, png_compression=3):
    """Encodes an array into a file by its extension (or ``container``); ``uri`` None returns the bytes.

    ``image`` is an array, or a list of mip levels (level 0 first, each half the one above, as
    mip_chain gives them) for a DDS file; slices first make a volume. ``gamma`` is how uint8
    colour is encoded ("sRGB" by default, "Linear"); other dtypes are linear. A file appears
    whole or not at all. A container that cannot hold the values exactly issues
    LossyConversionWarning (``lossy="raise"`` raises it, ``"ignore"`` is silent).
    """
    Images = image if isinstance(image, (list, tuple)) else [image]
    Laid = [_layout(level, gamma, order) for level in Images]
    if len({(Format, Gamma) for _, Format, Gamma in Laid}) > 1:
        raise ValueError("every mip level has one dtype, channel count and gamma")
    _, Format, Gamma = Laid[0]
    Destination = None if uri is None else _source(uri)
    return _pixmill._write(
        Destination, [Array for Array, _, _ in Laid], Format, Gamma, container or "", lossy, jpeg_quality, png_compression
    )


def convert(source, destination, *, to=None, format=None, gamma=None, mips=None, mip_filter="kaiser", lenient=False):
    """File to file as the tool's convert: any container to any (by the extension, or ``to``),
    every mip of every element kept, or with ``mips`` a chain filtered from level 0 in linear light
    (0: down to 1 x 1). ``format`` and ``gamma`` choose the output's raw format and gamma space.
    The output appears whole or not at all."""
    _pixmill._convert(
        _os.fsdecode(_os.fspath(source)),
        _os.fsdecode(_os.fspath(destination)),
        to or "",
        format or "",
        gamma or "",
        mips,
        mip_filter,
        lenient,
    )


def open(uri, *, lenient=False):
    """A texture kept open: its shape and format as attributes, each image read on demand with
    ``read(element, mip, order)``. Use it as a context manager, or close it."""
    return Texture(_source(uri), lenient)


@_dataclass(frozen=True)
class ImageProperties:
    """What imread would return, from the header alone."""

    shape: tuple
    dtype: _np.dtype
    n_images: int
    is_batch: bool
    container: str
    format: str
    gamma: str
    mips: int
    elements: int


def _array_layout(Format):
    return _LAYOUT_OF["RGBA32F" if Format == "BGRE8" else Format]


def improps(uri, *, container=None):
    """The shape and dtype imread gives for the file, from its header."""
    Info = _pixmill._info(_source(uri), container or "")
    DType, Channels = _array_layout(Info["format"])
    Shape = (Info["height"], Info["width"]) + ((Channels,) if Channels > 1 else ())
    if Info["slices"] != 1:
        Shape = (Info["slices"],) + Shape
    return ImageProperties(
        Shape, DType, Info["elements"], False, Info["container"], Info["format"], Info["gamma"], Info["mips"], Info["elements"]
    )


def immeta(uri, *, container=None):
    """What the file's header says: container, stored layout, transfer, chromaticities, ICC profile,
    the raw format and gamma imread decodes into, whether that is exact, and the parts left out."""
    return _pixmill._info(_source(uri), container or "")


def _raw_image(image, gamma):
    """An array and its layout, from an array or a file."""
    if isinstance(image, _np.ndarray) or not isinstance(image, (str, bytes, bytearray, memoryview, _os.PathLike)):
        return _layout(image, gamma, "RGBA")
    Array, Format, Gamma = _pixmill._read(_source(image), "", True, None, 0, 0, False)
    return Array, Format, Gamma if gamma is None else gamma


def resize(image, size, *, filter="mitchell", edge="clamp", alpha="straight", gamma=None, format=None, order="RGBA"):
    """Resamples an image (each slice) to ``size`` = (width, height) in linear light.

    ``filter``: box, triangle, mitchell, catmull-rom, bspline, lanczos3, kaiser or "cubic:B,C";
    ``edge``: clamp, wrap or mirror; ``alpha``: "straight" or "weighted" (transparent pixels lend
    no colour). The result has the image's raw format unless ``format`` names another.
    """
    Width, Height = size
    if alpha not in ("straight", "weighted"):
        raise ValueError(f"alpha must be 'straight' or 'weighted', not {alpha!r}")
    Array, Format, Gamma = _layout(image, gamma, order)
    Result, _, _ = _pixmill._resize(
        Array, Format, Gamma, Width, Height, filter, edge, alpha == "weighted", format or "", "", _order(order)
    )
    return Result


def mip_chain(
    image,
    *,
    levels=0,
    filter="kaiser",
    edge="clamp",
    source="previous",
    alpha_coverage=None,
    normal_map=None,
    volume=False,
    gamma=None,
    format=None,
    order="RGBA",
):
    """Every level of a mip chain down to 1 x 1 (or ``levels`` of them), level 0 first.

    ``source``: "previous" filters each level from the one above, "level0" from level 0;
    ``alpha_coverage``: keep the fraction of alpha at or above this value in every level;
    ``normal_map``: "unsigned" or "signed" renormalises RGB; ``volume``: the slices are depth.
    """
    if source not in ("previous", "level0"):
        raise ValueError(f"source must be 'previous' or 'level0', not {source!r}")
    Array, Format, Gamma = _layout(image, gamma, order)
    Levels = _pixmill._mip_chain(
        Array,
        Format,
        Gamma,
        volume,
        levels,
        filter,
        edge,
        source == "level0",
        alpha_coverage,
        normal_map or "",
        format or "",
        "",
        _order(order),
    )
    return [Level for Level, _, _ in Levels]


@_dataclass(frozen=True)
class Stats:
    """Linear RGBA minimum, maximum and mean, and whether any pixel is not opaque."""

    min: tuple
    max: tuple
    mean: tuple
    alpha: bool


def stats(image, *, gamma=None):
    """Statistics of an array or of mip 0 of a file, in linear light."""
    Array, Format, Gamma = _raw_image(image, gamma)
    Result = _pixmill._stats(Array, Format, Gamma)
    return Stats(Result["min"], Result["max"], Result["mean"], Result["alpha"])


@_dataclass(frozen=True)
class Comparison:
    """Per channel (R, G, B, A) largest difference, RMSE and PSNR over every pixel compared, the
    pixels differing by more than the tolerance, and where the first of them is (element, mip,
    x, y, z)."""

    max_difference: tuple
    rmse: tuple
    psnr: tuple
    pixels: int
    differing_pixels: int
    first_difference: tuple


def compare(a, b, *, tolerance=0.0, gamma=None):
    """Compares two arrays, or every image of two files of one shape, as the tool's compare does:
    values as stored where both carry the same gamma, in linear light otherwise."""
    if all(isinstance(x, (str, bytes, bytearray, memoryview, _os.PathLike)) for x in (a, b)):
        Result = _pixmill._compare_files(_source(a), _source(b), tolerance)
    else:
        ArrayA, FormatA, GammaA = _raw_image(a, gamma)
        ArrayB, FormatB, GammaB = _raw_image(b, gamma)
        Result = _pixmill._compare(ArrayA, FormatA, GammaA, ArrayB, FormatB, GammaB, tolerance)
    return Comparison(**Result)


def set_memory_budget(size):
    """The most bytes one piece of work may take: a count or a text such as "512M" or "1.5GiB"."""
    if isinstance(size, str):
        Bytes = _pixmill._parse_memory_size(size)
    else:
        Bytes = int(size)
    _pixmill.set_memory_budget(Bytes)

# The public interface of the pixmill package, written by hand: what each call takes and gives.
import os
from typing import Literal, Optional, Sequence, Tuple, Union

import numpy as np
import numpy.typing as npt

Uri = Union[str, os.PathLike[str], bytes, bytearray, memoryview]
ImageArray = npt.NDArray[Union[np.uint8, np.uint16, np.float16, np.float32]]
Order = Literal["RGBA", "BGRA"]
Gamma = Literal["sRGB", "Pow22", "Linear"]
Container = Literal["png", "jpeg", "jpg", "tga", "bmp", "hdr", "exr", "dds"]

# (raw format, dtype name, channels) of every array form.
ARRAY_FORMATS: list[Tuple[str, str, int]]

class DecodeError(ValueError):
    """The bytes are not a readable image: truncated, damaged or unsupported."""

class OverBudgetError(DecodeError):
    """The image would need more memory than the budget allows."""

class PixmillWarning(UserWarning):
    """Something worked, but not quite as asked (a note of the library)."""

class LossyConversionWarning(PixmillWarning):
    """The written file does not hold the values exactly."""

class ImageProperties:
    shape: Tuple[int, ...]
    dtype: np.dtype
    n_images: int
    is_batch: bool
    container: str
    format: str
    gamma: str
    mips: int
    elements: int

class Stats:
    min: Tuple[float, float, float, float]
    max: Tuple[float, float, float, float]
    mean: Tuple[float, float, float, float]
    alpha: bool

# Raises OSError (its subclass by errno, with filename) for the file, DecodeError for its bytes,
# OverBudgetError past max_memory; notes arrive as PixmillWarning.
def imread(
    uri: Uri,
    *,
    index: int = 0,
    mip: int = 0,
    order: Order = "RGBA",
    container: Optional[Container] = None,
    max_memory: Optional[int] = None,
    lenient: bool = False,
) -> ImageArray: ...
def imread_with_info(
    uri: Uri,
    *,
    index: int = 0,
    mip: int = 0,
    order: Order = "RGBA",
    container: Optional[Container] = None,
    max_memory: Optional[int] = None,
    lenient: bool = False,
) -> Tuple[ImageArray, dict]: ...

# None as uri returns the encoded bytes (container then required). A list is the mips of a DDS file.
def imwrite(
    uri: Optional[Union[str, os.PathLike[str]]],
    image: Union[npt.ArrayLike, Sequence[npt.ArrayLike]],
    *,
    gamma: Optional[Gamma] = None,
    order: Order = "RGBA",
    container: Optional[Container] = None,
    lossy: Literal["warn", "raise", "ignore"] = "warn",
    jpeg_quality: int = 90,
    png_compression: int = 3,
) -> Optional[bytes]: ...
# File to file in C++, as the tool's convert; mips None keeps the source's, 0 makes the whole chain.
def convert(
    source: Union[str, os.PathLike[str]],
    destination: Union[str, os.PathLike[str]],
    *,
    to: Optional[Container] = None,
    format: Optional[str] = None,
    gamma: Optional[Gamma] = None,
    mips: Optional[int] = None,
    mip_filter: str = "kaiser",
    lenient: bool = False,
) -> None: ...

class Texture:
    """A texture file kept open; read() gives each image on demand, without the GIL."""

    def __init__(self, source: Uri, lenient: bool = False) -> None: ...
    container: str
    width: int
    height: int
    depth: int
    mips: int
    elements: int
    cubemap: bool
    format: str
    gamma: str
    stored_as: str
    def read(self, element: int = 0, mip: int = 0, order: Order = "RGBA") -> ImageArray: ...
    def close(self) -> None: ...
    def __enter__(self) -> "Texture": ...
    def __exit__(self, *args: object) -> None: ...

def open(uri: Uri, *, lenient: bool = False) -> Texture: ...

class Comparison:
    max_difference: Tuple[float, float, float, float]
    rmse: Tuple[float, float, float, float]
    psnr: Tuple[float, float, float, float]
    pixels: int
    differing_pixels: int
    first_difference: Optional[Tuple[int, int, int, int, int]]

# Two arrays, or every image of two files of one shape.
def compare(
    a: Union[npt.ArrayLike, Uri], b: Union[npt.ArrayLike, Uri], *, tolerance: float = 0.0, gamma: Optional[Gamma] = None
) -> Comparison: ...
def improps(uri: Uri, *, container: Optional[Container] = None) -> ImageProperties: ...
def immeta(uri: Uri, *, container: Optional[Container] = None) -> dict: ...
def resize(
    image: npt.ArrayLike,
    size: Tuple[int, int],
    *,
    filter: str = "mitchell",
    edge: Literal["clamp", "wrap", "mirror"] = "clamp",
    alpha: Literal["straight", "weighted"] = "straight",
    gamma: Optional[Gamma] = None,
    format: Optional[str] = None,
    order: Order = "RGBA",
) -> ImageArray: ...
def mip_chain(
    image: npt.ArrayLike,
    *,
    levels: int = 0,
    filter: str = "kaiser",
    edge: Literal["clamp", "wrap", "mirror"] = "clamp",
    source: Literal["previous", "level0"] = "previous",
    alpha_coverage: Optional[float] = None,
    normal_map: Optional[Literal["unsigned", "signed"]] = None,
    volume: bool = False,
    gamma: Optional[Gamma] = None,
    format: Optional[str] = None,
    order: Order = "RGBA",
) -> list[ImageArray]: ...
def stats(image: Union[npt.ArrayLike, Uri], *, gamma: Optional[Gamma] = None) -> Stats: ...

# Process-wide controls. The thread cap counts the calling thread (0: none). The allocator keeps
# large freed blocks for reuse during a call and gives them back after it; release_memory gives
# back what it holds now, set_retained_memory_cap bounds it.
def set_max_threads(threads: int) -> None: ...
def get_max_threads() -> int: ...
def release_memory() -> int: ...
def set_retained_memory_cap(bytes: int) -> None: ...
def retained_memory() -> int: ...
def set_memory_budget(size: Union[int, str]) -> None: ...
def memory_budget() -> int: ...

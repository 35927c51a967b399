"""Files and bytes: round trips through every container, the header-only calls, the type of every
error, lossy writes, the readers' notes, and outputs that are whole or absent."""

import errno
import os
import warnings

import numpy as np
import pytest

import pixmill
from conftest import kill_repeatedly, noise, png_with_chunk

# (container, dtype, shape, exact): what each writer keeps.
ROUND_TRIPS = [
    ("png", "uint8", (7, 9, 4), True),
    ("png", "uint8", (7, 9), True),
    ("png", "uint16", (7, 9, 4), True),
    ("png", "uint16", (7, 9), True),
    ("tga", "uint8", (7, 9, 4), True),
    ("exr", "float16", (7, 9, 4), True),
    ("exr", "float32", (7, 9), True),
    ("dds", "float32", (7, 9, 4), True),
    ("jpeg", "uint8", (7, 9), False),
    ("hdr", "float32", (7, 9, 4), False),
]


@pytest.mark.parametrize("container,dtype,shape,exact", ROUND_TRIPS)
def test_round_trip_through_a_file(tmp_path, container, dtype, shape, exact):
    image = noise(shape, dtype)
    if dtype.startswith("float") and container != "hdr":
        image = np.abs(image)
    path = tmp_path / f"image.{container}"
    with warnings.catch_warnings():
        warnings.simplefilter("error" if exact else "ignore", pixmill.LossyConversionWarning)
        pixmill.imwrite(path, image)
    back = pixmill.imread(path)
    props = pixmill.improps(path)
    assert (props.shape, props.dtype) == (back.shape, back.dtype)
    if exact:
        np.testing.assert_array_equal(back, image)
    assert os.listdir(tmp_path) == [path.name]


def test_bytes_in_and_out_match_the_file(tmp_path, albedo_png):
    data = albedo_png.read_bytes()
    np.testing.assert_array_equal(pixmill.imread(data), pixmill.imread(albedo_png))
    encoded = pixmill.imwrite(None, pixmill.imread(data), container="png")
    pixmill.imwrite(tmp_path / "a.png", pixmill.imread(data))
    assert encoded == (tmp_path / "a.png").read_bytes()


def test_meta_of_a_dds_names_its_mips_and_elements(sky_cube_dds):
    meta = pixmill.immeta(sky_cube_dds)
    assert (meta["container"], meta["mips"], meta["elements"], meta["format"]) == ("DDS", 5, 6, "RGBA16F")
    props = pixmill.improps(sky_cube_dds)
    assert props.shape == (16, 16, 4) and props.n_images == 6
    # Level 2 of face 3 is 4 x 4.
    assert pixmill.imread(sky_cube_dds, index=3, mip=2).shape == (4, 4, 4)


def test_gamma_goes_with_the_pixels(tmp_path):
    image = noise((4, 4, 4), "uint8")
    for gamma in ["sRGB", "Linear"]:
        pixmill.imwrite(tmp_path / "g.png", image, gamma=gamma)
        assert pixmill.immeta(tmp_path / "g.png")["gamma"] == gamma
        array, info = pixmill.imread_with_info(tmp_path / "g.png")
        assert info["gamma"] == gamma
        np.testing.assert_array_equal(array, image)
    # PNG records no 2.2 power: the bytes are written as sRGB, and the write says so.
    with pytest.warns(pixmill.LossyConversionWarning, match="Pow22"):
        pixmill.imwrite(tmp_path / "g.png", image, gamma="Pow22")
    assert pixmill.immeta(tmp_path / "g.png")["gamma"] == "sRGB"


# Each failure and the exception it raises: (case, call, type, errno or None).
def _missing(tmp_path):
    return pixmill.imread(tmp_path / "missing.png")


def _directory(tmp_path):
    return pixmill.imread(tmp_path)


def _no_folder(tmp_path):
    return pixmill.imwrite(tmp_path / "no" / "such.png", np.zeros((2, 2), np.uint8))


def _not_an_image(tmp_path):
    return pixmill.imread(b"this is no image at all")


def _truncated(tmp_path):
    data = pixmill.imwrite(None, noise((64, 64, 4), "uint8"), container="png")
    return pixmill.imread(data[: len(data) // 2])


def _over_budget(tmp_path):
    return pixmill.imread(pixmill.imwrite(None, np.zeros((64, 64, 4), np.float32), container="exr"), max_memory=4096)


def _missing_mip(tmp_path):
    return pixmill.imread(pixmill.imwrite(None, np.zeros((4, 4, 4), np.float32), container="dds"), mip=3)


FAILURES = [
    (_missing, FileNotFoundError, errno.ENOENT),
    (_directory, IsADirectoryError, errno.EISDIR),
    (_no_folder, FileNotFoundError, errno.ENOENT),
    (_not_an_image, pixmill.DecodeError, None),
    (_truncated, pixmill.DecodeError, None),
    (_over_budget, pixmill.OverBudgetError, None),
    (_missing_mip, IndexError, None),
]


@pytest.mark.parametrize("call,error,code", FAILURES, ids=[f[0].__name__.strip("_") for f in FAILURES])
def test_each_failure_raises_its_type(tmp_path, call, error, code):
    with pytest.raises(error) as raised:
        call(tmp_path)
    if code is not None:
        assert raised.value.errno == code
        assert raised.value.filename.startswith(str(tmp_path))
    assert os.listdir(tmp_path) == []


def test_the_exception_hierarchy():
    assert issubclass(pixmill.DecodeError, ValueError)
    assert issubclass(pixmill.OverBudgetError, pixmill.DecodeError)
    assert issubclass(pixmill.LossyConversionWarning, pixmill.PixmillWarning)
    assert issubclass(pixmill.PixmillWarning, UserWarning)


def test_a_lossy_write_warns_or_raises(tmp_path):
    image = np.full((4, 4, 4), 0.5, np.float32)
    with pytest.warns(pixmill.LossyConversionWarning, match="PNG"):
        pixmill.imwrite(tmp_path / "warned.png", image)
    with pytest.raises(pixmill.LossyConversionWarning):
        pixmill.imwrite(tmp_path / "raised.png", image, lossy="raise")
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        pixmill.imwrite(tmp_path / "quiet.png", image, lossy="ignore")
    assert sorted(os.listdir(tmp_path)) == ["quiet.png", "warned.png"]


def test_a_readers_note_is_a_warning_of_that_call():
    # 16-bit values labelled sRGB: no raw format carries them with their curve.
    png = pixmill.imwrite(None, noise((3, 3, 4), "uint16"), container="png")
    labelled = png_with_chunk(png, b"sRGB", b"\x00")
    with pytest.warns(pixmill.PixmillWarning, match="decoded to linear RGBA32F"):
        array = pixmill.imread(labelled)
    assert array.dtype == np.float32


# A writer killed at any moment leaves the old file or the new one, never a part or a stray.
def test_a_killed_writer_leaves_no_partial_file(tmp_path):
    target = tmp_path / "out.exr"
    script = (
        "import numpy, pixmill, sys\n"
        "image = numpy.random.default_rng(0).random((512, 512, 4), numpy.float32)\n"
        "pixmill.imwrite(sys.argv[1], image)\n"
        "print('ready', flush=True)\n"
        "while True: pixmill.imwrite(sys.argv[1], image)\n"
    )
    reference = None
    for _ in kill_repeatedly(script, [target], 6, 0.05, 0.037):
        if reference is None:
            reference = target.read_bytes()
        assert os.listdir(tmp_path) == [target.name]
        assert target.read_bytes() == reference

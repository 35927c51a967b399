"""Arrays in and out: over the decoder's own storage, the dtype table exact to the bit, and any
numpy layout taken as the same image."""

import numpy as np
import pytest

import pixmill
from conftest import lossless_copy, noise

# Each array form: (dtype, shape of a 5 x 3 image, raw format it is stored as).
FORMS = [
    ("uint8", (3, 5), "G8"),
    ("uint8", (3, 5, 4), "BGRA8"),
    ("uint16", (3, 5), "G16"),
    ("uint16", (3, 5, 4), "RGBA16"),
    ("float16", (3, 5), "R16F"),
    ("float16", (3, 5, 4), "RGBA16F"),
    ("float32", (3, 5), "R32F"),
    ("float32", (3, 5, 4), "RGBA32F"),
]


def test_the_table_names_every_form_once():
    assert sorted((f, d, c) for f, d, c in pixmill.ARRAY_FORMATS) == sorted(
        (f, d, s[-1] if len(s) == 3 else 1) for d, s, f in FORMS
    )


@pytest.mark.parametrize("dtype,shape,raw_format", FORMS)
def test_read_array_is_the_image_storage(dtype, shape, raw_format):
    image = noise(shape, dtype)
    # Linear: a DDS stores 8-bit grey with a curve as BGRA8.
    data = pixmill.imwrite(None, image, gamma="Linear", container="dds")
    array, info = pixmill.imread_with_info(data)
    assert info["format"] == raw_format
    assert array.dtype == np.dtype(dtype) and array.shape == shape
    assert not array.flags.owndata
    assert pixmill._pixmill._storage_address(array) == array.ctypes.data
    np.testing.assert_array_equal(array.view(f"u{array.itemsize}"), image.view(f"u{image.itemsize}"))


def test_blue_first_is_zero_copy_and_the_same_pixels():
    image = noise((4, 6, 4), "uint8")
    data = pixmill.imwrite(None, image, container="dds")
    bgra = pixmill.imread(data, order="BGRA")
    assert pixmill._pixmill._storage_address(bgra) == bgra.ctypes.data
    np.testing.assert_array_equal(bgra, image[..., [2, 1, 0, 3]])
    # Written blue first, read red first: the same image.
    np.testing.assert_array_equal(pixmill.imread(pixmill.imwrite(None, bgra, order="BGRA", container="dds")), image)


# Every binary16 pattern, NaN payloads and signed zeros included, in the red-only and the RGBA form
# and through both containers that store halves.
@pytest.mark.parametrize("container", ["dds", "exr"])
@pytest.mark.parametrize("channels", [1, 4])
def test_every_half_pattern_survives(container, channels):
    patterns = np.arange(65536, dtype=np.uint32).astype(np.uint16)
    if channels == 1:
        image = patterns.reshape(256, 256).view(np.float16)
    else:
        # Four channels of 16384 pixels; each channel sees every pattern once across the image,
        # alpha included (an EXR keeps alpha only when some pixel is not 1.0).
        image = np.stack([np.roll(patterns, k * 16384) for k in range(4)], axis=-1).reshape(256, 256, 4).view(np.float16)
    back = pixmill.imread(pixmill.imwrite(None, image, container=container))
    assert back.dtype == np.float16
    np.testing.assert_array_equal(back.view(np.uint16), image.view(np.uint16))


# Layouts numpy makes without copying: each is the same image as its C-order copy.
LAYOUTS = {
    "strided": lambda a: a[::2, ::3],
    "negative steps": lambda a: a[::-1, ::-2],
    "transposed": lambda a: a.transpose(1, 0, 2),
    "Fortran order": lambda a: np.asfortranarray(a),
    "channels reversed": lambda a: a[..., ::-1],
}


@pytest.mark.parametrize("layout", LAYOUTS.values(), ids=LAYOUTS.keys())
@pytest.mark.parametrize("dtype", ["uint8", "float32"])
def test_any_layout_is_the_same_image(layout, dtype):
    view = layout(noise((12, 18, 4), dtype))
    assert not view.flags.c_contiguous or layout is LAYOUTS["Fortran order"]
    np.testing.assert_array_equal(lossless_copy(view), np.ascontiguousarray(view))


# Channel counts the raw formats lack: grey with alpha spreads the grey, RGB gains opaque alpha.
@pytest.mark.parametrize("dtype,opaque", [("uint8", 255), ("uint16", 65535), ("float16", 1.0), ("float32", 1.0)])
def test_two_and_three_channels_fill_out_to_rgba(dtype, opaque):
    grey_alpha = noise((2, 3, 2), dtype)
    expected = np.stack([grey_alpha[..., 0]] * 3 + [grey_alpha[..., 1]], axis=-1)
    np.testing.assert_array_equal(lossless_copy(grey_alpha), expected)
    rgb = noise((2, 3, 3), dtype)
    back = lossless_copy(rgb)
    np.testing.assert_array_equal(back[..., :3], rgb)
    assert (back[..., 3] == np.array(opaque, dtype)).all()


def test_slices_come_first():
    # A box filter at the same size takes each pixel alone: every slice comes back as it went in.
    volume = noise((3, 4, 5, 4), "float32")
    np.testing.assert_array_equal(pixmill.resize(volume, (5, 4), filter="box"), volume)


@pytest.mark.parametrize(
    "image,error",
    [
        (np.zeros((2, 2), np.float64), TypeError),
        (np.zeros((2, 2, 4), np.int16), TypeError),
        (np.zeros((2, 2, 5), np.uint8), ValueError),
        (np.zeros(4, np.uint8), ValueError),
    ],
    ids=["float64", "int16", "five channels", "one dimension"],
)
def test_arrays_without_a_raw_format_are_refused(image, error):
    with pytest.raises(error):
        pixmill.imwrite(None, image, container="dds")

"""Filtering and statistics against results worked out with numpy: values chosen so that every
sum is exact in binary32, whatever the order of the additions."""

import numpy as np
import pytest

import pixmill
from conftest import noise


def quarters(shape, seed=3):
    """Multiples of 1/4 in [0, 4): sums of a few of them, and their quarters, are exact."""
    return (np.random.default_rng(seed).integers(0, 16, size=shape) / 4).astype(np.float32)


def test_box_halving_is_the_mean_of_each_square():
    image = quarters((8, 12, 4))
    expected = image.reshape(4, 2, 6, 2, 4).mean(axis=(1, 3))
    np.testing.assert_array_equal(pixmill.resize(image, (6, 4), filter="box"), expected)


@pytest.mark.parametrize("filter", ["box", "triangle", "mitchell", "lanczos3", "kaiser", "cubic:0,0.5"])
@pytest.mark.parametrize("edge", ["clamp", "wrap", "mirror"])
def test_a_flat_image_stays_flat(filter, edge):
    # Every filter's weights sum to one; on a flat image nothing else shows.
    image = np.full((9, 13, 4), 0.75, np.float32)
    result = pixmill.resize(image, (5, 7), filter=filter, edge=edge)
    assert result.shape == (7, 5, 4)
    np.testing.assert_allclose(result, 0.75, rtol=0, atol=1e-6)


def test_srgb_bytes_are_filtered_in_linear_light():
    # Black and white halves average to linear 0.5, which sRGB encodes as 188 (0.5 -> 0.7354).
    image = np.zeros((2, 2, 4), np.uint8)
    image[:, 1] = 255
    image[..., 3] = 255
    assert tuple(pixmill.resize(image, (1, 1), filter="box")[0, 0]) == (188, 188, 188, 255)
    assert tuple(pixmill.resize(image, (1, 1), filter="box", gamma="Linear")[0, 0]) == (128, 128, 128, 255)


def test_mip_chain_sizes_and_box_levels():
    image = quarters((16, 8, 4))
    levels = pixmill.mip_chain(image, filter="box")
    assert [level.shape[:2] for level in levels] == [(16, 8), (8, 4), (4, 2), (2, 1), (1, 1)]
    np.testing.assert_array_equal(levels[0], image)
    np.testing.assert_array_equal(levels[1], image.reshape(8, 2, 4, 2, 4).mean(axis=(1, 3)))
    assert len(pixmill.mip_chain(image, levels=2)) == 2


def test_mip_chain_can_change_the_format():
    levels = pixmill.mip_chain(noise((8, 8, 4), "uint8"), format="RGBA16F")
    assert all(level.dtype == np.float16 for level in levels)


def test_stats_are_numpys_on_linear_values():
    image = quarters((6, 10, 4))
    image[2, 3, 3] = 0.25  # some alpha below one
    result = pixmill.stats(image)
    assert result.min == tuple(image.reshape(-1, 4).min(axis=0))
    assert result.max == tuple(image.reshape(-1, 4).max(axis=0))
    np.testing.assert_allclose(result.mean, image.reshape(-1, 4).mean(axis=0), rtol=1e-6)
    assert result.alpha
    assert not pixmill.stats(np.ones((3, 3, 4), np.float32)).alpha


def test_stats_of_a_file_are_those_of_its_pixels(albedo_png):
    assert pixmill.stats(albedo_png) == pixmill.stats(pixmill.imread(albedo_png))


@pytest.mark.parametrize(
    "call",
    [
        lambda: pixmill.resize(np.zeros((4, 4, 4), np.float32), (2, 2), filter="sharp"),
        lambda: pixmill.resize(np.zeros((4, 4, 4), np.float32), (2, 2), edge="bounce"),
        lambda: pixmill.resize(np.zeros((4, 4, 4), np.float32), (0, 2)),
        lambda: pixmill.mip_chain(np.zeros((4, 4, 4), np.float32), normal_map="yes"),
        lambda: pixmill.mip_chain(np.zeros((4, 4, 4), np.float32), levels=-1),
    ],
    ids=["filter", "edge", "size", "normal map", "levels"],
)
def test_bad_arguments_are_value_errors(call):
    with pytest.raises(ValueError) as raised:
        call()
    assert not isinstance(raised.value, pixmill.DecodeError)

"""Whole textures: convert as the tool converts (the same bytes), mips written from arrays, open
textures read on demand, and comparisons as the tool's."""

import os
import subprocess

import numpy as np
import pytest

import pixmill
from conftest import kill_repeatedly, noise

TOOL = os.environ.get("PIXMILL_TOOL")
needs_tool = pytest.mark.skipif(not TOOL, reason="the pixmill tool is not built")


def tool(*args):
    # The tool carries its own sanitizer runtime when built with one: not the interpreter's preload.
    environment = {key: value for key, value in os.environ.items() if key != "LD_PRELOAD"}
    return subprocess.run([TOOL, *args], capture_output=True, text=True, env=environment)


# (input, output, convert options, the tool's arguments for the same).
CONVERSIONS = [
    ("SkyCube.dds", "out.dds", {}, []),
    ("SkyCube.dds", "out.dds", {"format": "RGBA32F"}, ["--format", "RGBA32F"]),
    ("Albedo.png", "out.dds", {"mips": 0}, ["--mips", "all"]),
    ("Albedo.png", "out.dds", {"mips": 3, "mip_filter": "box"}, ["--mips", "3", "--mip-filter", "box"]),
    ("Albedo.png", "out.tga", {}, []),
    ("Gradient.dds", "out.exr", {}, []),
]


@needs_tool
@pytest.mark.parametrize("source,target,options,arguments", CONVERSIONS)
def test_convert_writes_the_bytes_the_tool_writes(tmp_path, source, target, options, arguments):
    from conftest import SAMPLES

    pixmill.convert(SAMPLES / source, tmp_path / target, **options)
    ran = tool("convert", str(SAMPLES / source), str(tmp_path / ("tool-" + target)), *arguments)
    assert ran.returncode == 0, ran.stderr
    assert (tmp_path / target).read_bytes() == (tmp_path / ("tool-" + target)).read_bytes()


def test_mips_written_from_arrays_read_back_level_by_level(tmp_path):
    levels = pixmill.mip_chain(noise((32, 16, 4), "float16"), format="RGBA16F")
    pixmill.imwrite(tmp_path / "chain.dds", levels)
    with pixmill.open(tmp_path / "chain.dds") as texture:
        assert (texture.mips, texture.elements, texture.width, texture.height) == (6, 1, 16, 32)
        for mip, level in enumerate(levels):
            np.testing.assert_array_equal(texture.read(mip=mip).view(np.uint16), level.view(np.uint16))
            np.testing.assert_array_equal(pixmill.imread(tmp_path / "chain.dds", mip=mip), texture.read(mip=mip))
    with pytest.raises(ValueError):
        texture.read()


def test_mips_must_halve(tmp_path):
    with pytest.raises(ValueError, match="half"):
        pixmill.imwrite(tmp_path / "bad.dds", [np.zeros((8, 8, 4), np.float32), np.zeros((3, 4, 4), np.float32)])
    assert os.listdir(tmp_path) == []


def test_an_open_cube_gives_each_face(sky_cube_dds):
    texture = pixmill.open(sky_cube_dds)
    assert (texture.cubemap, texture.elements, texture.mips, texture.format) == (True, 6, 5, "RGBA16F")
    faces = [texture.read(element=face) for face in range(6)]
    assert all(face.shape == (16, 16, 4) for face in faces)
    with pytest.raises(IndexError):
        texture.read(element=6)
    texture.close()


def test_an_open_image_file_reads_each_time_afresh(albedo_png):
    with pixmill.open(albedo_png) as texture:
        first = texture.read()
        first[...] = 0
        np.testing.assert_array_equal(texture.read(), pixmill.imread(albedo_png))
        np.testing.assert_array_equal(texture.read(order="BGRA"), pixmill.imread(albedo_png, order="BGRA"))


def test_compare_counts_what_differs():
    a = np.zeros((4, 6, 4), np.float32)
    b = a.copy()
    b[1, 2] = (0.5, 0.0, 0.25, 0.0)
    b[3, 5, 0] = 0.125
    result = pixmill.compare(a, b)
    assert result.max_difference == (0.5, 0.0, 0.25, 0.0)
    assert (result.pixels, result.differing_pixels) == (24, 2)
    assert result.first_difference == (0, 0, 2, 1, 0)
    np.testing.assert_allclose(result.rmse[0], np.sqrt((0.25 + 0.125**2) / 24))
    assert pixmill.compare(a, b, tolerance=0.3).differing_pixels == 1
    assert pixmill.compare(a, a).psnr[0] == float("inf")


@needs_tool
def test_compare_files_is_the_tools_verdict(tmp_path, albedo_png, sky_cube_dds):
    pixmill.convert(albedo_png, tmp_path / "albedo.dds")
    assert pixmill.compare(albedo_png, tmp_path / "albedo.dds").differing_pixels == 0
    assert tool("compare", str(albedo_png), str(tmp_path / "albedo.dds")).returncode == 0
    pixmill.convert(sky_cube_dds, tmp_path / "sky.dds", format="RGBA32F")
    result = pixmill.compare(sky_cube_dds, tmp_path / "sky.dds")
    assert result.pixels == 6 * sum((16 >> mip) ** 2 for mip in range(5)) and result.differing_pixels == 0
    with pytest.raises(ValueError, match="shapes"):
        pixmill.compare(albedo_png, sky_cube_dds)


KILLED_CONVERT = """
import pixmill, sys
print('ready', flush=True)
while True: pixmill.convert(sys.argv[1], sys.argv[2], format='RGBA32F', mips=0)
"""


def test_a_killed_convert_leaves_the_whole_output_or_none(tmp_path):
    source = tmp_path / "big.png"
    pixmill.imwrite(source, noise((1024, 1024, 4), "uint8"))
    target = tmp_path / "out.dds"
    pixmill.convert(source, target, format="RGBA32F", mips=0)
    reference = target.read_bytes()
    for _ in kill_repeatedly(KILLED_CONVERT, [source, target], 5, 0.1, 0.07):
        assert sorted(os.listdir(tmp_path)) == ["big.png", "out.dds"]
        assert target.read_bytes() == reference

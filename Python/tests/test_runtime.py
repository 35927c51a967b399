"""The package in a Python process: calls without the interpreter's lock, threads, the thread cap,
the allocator's retained blocks, and whose operator new serves whom."""

import os
import re
import subprocess
import sys
import threading

import numpy as np
import pytest

import pixmill
from conftest import SANITIZED, noise

IMAGE = noise((64, 48, 4), "uint8")
PNG = pixmill.imwrite(None, IMAGE, container="png")

# Every call that decodes, encodes, filters or touches a file.
HEAVY_CALLS = {
    "imread": lambda tmp: pixmill.imread(PNG),
    "imread file": lambda tmp: pixmill.imread(tmp / "a.png"),
    "imwrite": lambda tmp: pixmill.imwrite(tmp / "b.png", IMAGE),
    "imwrite bytes": lambda tmp: pixmill.imwrite(None, IMAGE, container="exr", lossy="ignore"),
    "improps": lambda tmp: pixmill.improps(tmp / "a.png"),
    "immeta": lambda tmp: pixmill.immeta(PNG),
    "resize": lambda tmp: pixmill.resize(IMAGE, (10, 10)),
    "mip_chain": lambda tmp: pixmill.mip_chain(IMAGE),
    "stats": lambda tmp: pixmill.stats(IMAGE),
    "convert": lambda tmp: pixmill.convert(tmp / "a.png", tmp / "c.dds", mips=0),
    "open": lambda tmp: pixmill.open(tmp / "a.png"),
    "Texture.read": lambda tmp: pixmill.open(PNG).read(),
    "compare": lambda tmp: pixmill.compare(IMAGE, IMAGE),
    "compare files": lambda tmp: pixmill.compare(tmp / "a.png", PNG),
}


@pytest.mark.parametrize("call", HEAVY_CALLS.values(), ids=HEAVY_CALLS.keys())
def test_heavy_calls_run_without_the_interpreter_lock(tmp_path, call):
    (tmp_path / "a.png").write_bytes(PNG)
    pixmill._pixmill._noop()
    call(tmp_path)
    assert pixmill._pixmill._last_call_held_gil() is False


def test_threads_at_once_get_what_one_thread_gets():
    images = [noise((96, 80, 4), "float32", seed) for seed in range(8)]
    files = [pixmill.imwrite(None, image, container="exr") for image in images]
    expected = [pixmill.resize(pixmill.imread(data), (33, 21)) for data in files]
    results = [None] * len(files)

    def work(index):
        for _ in range(5):
            results[index] = pixmill.resize(pixmill.imread(files[index]), (33, 21))

    threads = [threading.Thread(target=work, args=(index,)) for index in range(len(files))]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    for result, reference in zip(results, expected):
        np.testing.assert_array_equal(result, reference)


def test_thread_cap_and_results_that_do_not_depend_on_it():
    image = noise((256, 256, 4), "float32")
    uncapped = pixmill.resize(image, (100, 90), filter="lanczos3")
    try:
        pixmill.set_max_threads(1)
        assert pixmill.get_max_threads() == 1
        assert pixmill._pixmill.worker_threads() == 0
        capped = pixmill.resize(image, (100, 90), filter="lanczos3")
    finally:
        pixmill.set_max_threads(0)
    assert pixmill.get_max_threads() == 0
    np.testing.assert_array_equal(capped.view(np.uint32), uncapped.view(np.uint32))


def test_no_retained_block_outlives_a_call():
    # A 1024 x 1024 float image and its temporaries are past the size the allocator retains.
    pixmill.resize(noise((1024, 1024, 4), "float32"), (700, 700))
    assert pixmill.retained_memory() == 0


def test_memory_budget_takes_sizes_as_text():
    before = pixmill.memory_budget()
    try:
        pixmill.set_memory_budget("1.5GiB")
        assert pixmill.memory_budget() == 3 << 29
        pixmill.set_memory_budget(4096)
        with pytest.raises(pixmill.OverBudgetError):
            pixmill.imread(pixmill.imwrite(None, np.zeros((64, 64, 4), np.float32), container="exr"))
        with pytest.raises(ValueError):
            pixmill.set_memory_budget("a lot")
    finally:
        pixmill.set_memory_budget(before)


# Which objects' operator new is libPixmill's, as the dynamic linker binds it, with numpy and
# OpenImageIO imported before and after the package. Only the project's own libraries and the
# module may bind to it: the C++ runtime, the scheduler and other extensions keep the runtime's.
OWN = re.compile(r"/(_pixmill[^/]*\.so|lib(Pixmill|PixmillCompanion|OrvCore|OrvColor)\.so\.0)$")


@pytest.mark.skipif(SANITIZED, reason="the sanitizer's runtime replaces operator new for everyone")
@pytest.mark.parametrize("imports", ["numpy, pixmill, OpenImageIO", "OpenImageIO, pixmill", "pixmill, OpenImageIO"])
def test_only_the_project_binds_to_its_operator_new(imports):
    pytest.importorskip("OpenImageIO")
    script = f"import {imports}; import numpy; numpy.zeros(3); pixmill.imread({PNG!r})"
    environment = dict(os.environ, LD_DEBUG="bindings")
    run = subprocess.run([sys.executable, "-c", script], env=environment, capture_output=True, text=True, check=True)
    binders = set()
    for line in run.stderr.splitlines():
        found = re.search(r"binding file (\S+) \[\d+\] to (\S+) \[\d+\]: normal symbol `(_Zn[wa]m\w*|_Zd[la]Pv\w*)'", line)
        if found and "libPixmill.so" in found.group(2):
            binders.add(found.group(1))
    assert binders, "the project's own objects bind to libPixmill's operator new"
    assert {path for path in binders if not OWN.search(path)} == set()

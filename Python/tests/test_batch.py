"""Batches on a two-worker local cluster on 127.0.0.1: the table, a failed input among good ones,
skipping what is up to date, a worker killed mid-batch, and what the workers hold afterwards."""

import os
import signal

import numpy as np
import pytest

import pixmill
import pixmill.batch
from conftest import noise

pytestmark = pytest.mark.cluster
distributed = pytest.importorskip("distributed")

TIMEOUT = 240


@pytest.fixture(scope="module")
def client():
    cluster = pixmill.batch.local_cluster(n_workers=2)
    with distributed.Client(cluster) as client:
        yield client
    cluster.close()


@pytest.fixture
def inputs(tmp_path):
    folder = tmp_path / "in"
    folder.mkdir()
    for index in range(12):
        pixmill.imwrite(folder / f"t{index:02}.png", noise((32 + index, 24, 4), "uint8", index))
    return folder


def reference_bytes(source, to):
    """The output of the same conversion in this process."""
    reference = f"{source}.reference.{to}"
    pixmill.convert(source, reference, to=to)
    with open(reference, "rb") as file:
        data = file.read()
    os.remove(reference)
    return data


def listing(folder):
    return sorted(os.listdir(folder))


def outputs_and_digests(rows):
    """What an output folder holds when nothing stray is left: each output and its digest."""
    return sorted(name for row in rows for name in (os.path.basename(row.output), os.path.basename(row.output) + ".pixmill"))


def test_a_batch_converts_every_input_and_reports_each(client, inputs, tmp_path):
    (inputs / "broken.png").write_bytes(b"\x89PNG\r\n\x1a\n not really")
    out = tmp_path / "out"
    rows = pixmill.batch.convert(inputs, out, to="dds", scheduler=client, group_bytes=4096, timeout=TIMEOUT)
    assert [os.path.basename(row.input) for row in rows] == listing(inputs)
    failed = [row for row in rows if row.status == "failed"]
    assert [os.path.basename(row.input) for row in failed] == ["broken.png"]
    assert "DecodeError" in failed[0].note
    for row in rows:
        if row.status == "done":
            with open(row.output, "rb") as file:
                assert file.read() == reference_bytes(row.input, "dds")
    assert listing(out) == outputs_and_digests(row for row in rows if row.status == "done")


def test_what_is_up_to_date_is_skipped_and_other_options_redo_it(client, inputs, tmp_path):
    out = tmp_path / "out"
    first = pixmill.batch.convert(inputs, out, to="png", scheduler=client, timeout=TIMEOUT)
    assert {row.status for row in first} == {"done"}
    again = pixmill.batch.convert(inputs, out, to="png", scheduler=client, timeout=TIMEOUT)
    assert {row.status for row in again} == {"skipped"}
    # A touched input, and other options, make their outputs again.
    os.utime(inputs / "t03.png", ns=(os.stat(out / "t03.png").st_mtime_ns + 10**9,) * 2)
    touched = pixmill.batch.convert(inputs, out, to="png", scheduler=client, timeout=TIMEOUT)
    assert [os.path.basename(row.input) for row in touched if row.status == "done"] == ["t03.png"]
    linear = pixmill.batch.convert(inputs, out, to="png", mips=0, scheduler=client, timeout=TIMEOUT)
    assert {row.status for row in linear} == {"done"}


def kill_once(marker):
    """A prepare hook: the first worker to reach it dies as a SIGKILL would kill it."""

    def prepare(source):
        if os.path.basename(source) == "t05.png":
            try:
                os.close(os.open(marker, os.O_CREAT | os.O_EXCL | os.O_WRONLY))
            except FileExistsError:
                return
            os.kill(os.getpid(), signal.SIGKILL)

    return prepare


def test_a_killed_worker_leaves_no_stray_file_and_its_task_runs_elsewhere(client, inputs, tmp_path):
    out = tmp_path / "out"
    marker = tmp_path / "killed"
    rows = pixmill.batch.convert(
        inputs, out, to="exr", scheduler=client, group_bytes=1, timeout=TIMEOUT, prepare=kill_once(str(marker))
    )
    assert marker.exists()
    # Results held by the killed worker are computed again: their outputs are then up to date.
    assert {row.status for row in rows} <= {"done", "skipped"}
    assert [row.status for row in rows if row.input.endswith("t05.png")] == ["done"]
    for row in rows:
        with open(row.output, "rb") as file:
            assert file.read() == reference_bytes(row.input, "exr")
    assert listing(out) == outputs_and_digests(rows)
    client.wait_for_workers(2, timeout=TIMEOUT)


def test_workers_hold_no_retained_block_after_a_batch(client, inputs, tmp_path):
    big = tmp_path / "big"
    big.mkdir()
    for index in range(3):
        pixmill.imwrite(big / f"b{index}.exr", noise((1024, 1024, 4), "float32", index))
    rows = pixmill.batch.convert(big, tmp_path / "out", to="dds", scheduler=client, timeout=TIMEOUT)
    assert {row.status for row in rows} == {"done"}
    assert {retained for _, retained in client.run(pixmill.batch.worker_memory).values()} == {0}


def test_grouping_keeps_order_and_bounds_each_group(tmp_path):
    pairs = []
    for index, size in enumerate([10, 10, 30, 5, 50, 1]):
        path = tmp_path / f"f{index}"
        path.write_bytes(b"x" * size)
        pairs.append((str(path), str(path) + ".out"))
    groups = pixmill.batch.groups_of(pairs, group_bytes=25)
    assert [[os.path.basename(s) for s, _ in group] for group in groups] == [["f0", "f1", "f2"], ["f3", "f4"], ["f5"]]

"""Batches of conversions on dask.distributed: many inputs to one output folder, on a local
cluster of worker processes or on a running scheduler ("tcp://host:8786", from `dask scheduler`
and `dask worker` on real machines).

    results = pixmill.batch.convert("textures/*.png", "out", to="dds")

Small inputs are grouped several to a task, so that a task is worth sending. Each output is
written whole or not at all, so a worker killed mid-batch leaves no part file; its task runs again
elsewhere. An output that exists, is newer than its input and was made with the same options
(their digest is kept beside it, in "<output>.pixmill") is skipped. A failed input is reported in
its row and the others are done.
"""

import dataclasses
import glob
import hashlib
import json
import os
import time

import pixmill

# Extensions of the inputs a folder contributes.
INPUT_EXTENSIONS = (".png", ".jpg", ".jpeg", ".tga", ".bmp", ".hdr", ".pic", ".exr", ".dds")
# A task holds inputs until their sizes add up to this.
GROUP_BYTES = 4 << 20
# Options a conversion takes, as pixmill.convert names them.
CONVERT_OPTIONS = ("format", "gamma", "mips", "mip_filter", "lenient")


@dataclasses.dataclass(frozen=True)
class Result:
    """One row of a batch's table: status is "done", "skipped" or "failed" (note says why)."""

    input: str
    output: str
    status: str
    seconds: float
    note: str = ""


def inputs_of(source):
    """The input paths of a folder (its files with a known extension, sorted), a glob pattern, or a
    list of paths (kept as given)."""
    if isinstance(source, (str, os.PathLike)):
        source = os.fspath(source)
        if os.path.isdir(source):
            return sorted(
                os.path.join(source, name)
                for name in os.listdir(source)
                if name.lower().endswith(INPUT_EXTENSIONS) and os.path.isfile(os.path.join(source, name))
            )
        return sorted(glob.glob(source))
    return [os.fspath(path) for path in source]


def options_digest(to, options):
    """What decides an output's bytes besides its input, as a short digest."""
    text = json.dumps({"to": to, "options": options, "pixmill": 1}, sort_keys=True)
    return hashlib.sha256(text.encode()).hexdigest()[:32]


def _digest_path(output):
    return output + ".pixmill"


def _up_to_date(source, output, digest):
    try:
        if os.stat(output).st_mtime_ns < os.stat(source).st_mtime_ns:
            return False
        with open(_digest_path(output)) as file:
            return file.read().strip() == digest
    except OSError:
        return False


def _write_digest(output, digest):
    # Written beside the output after it is complete, through a rename, so that a kill leaves
    # either no digest (the output is made again next time) or the whole one.
    part = f"{_digest_path(output)}.{os.getpid()}.part"
    with open(part, "w") as file:
        file.write(digest + "\n")
    os.replace(part, _digest_path(output))


def convert_one(source, output, to, options):
    """Converts one input to one output in the calling process."""
    pixmill.convert(source, output, to=to, **options)


def _run_group(pairs, to, options, digest, threads, prepare):
    """The work of one task, in a worker: each pair converted (or skipped), one row each."""
    if threads:
        pixmill.set_max_threads(threads)
    rows = []
    for source, output in pairs:
        start = time.perf_counter()
        if _up_to_date(source, output, digest):
            rows.append(Result(source, output, "skipped", 0.0, "up to date"))
            continue
        try:
            if prepare is not None:
                prepare(source)
            convert_one(source, output, to, options)
            _write_digest(output, digest)
            rows.append(Result(source, output, "done", time.perf_counter() - start))
        except (OSError, ValueError, TypeError) as error:
            rows.append(Result(source, output, "failed", time.perf_counter() - start, f"{type(error).__name__}: {error}"))
    return rows


def groups_of(pairs, group_bytes=GROUP_BYTES):
    """Consecutive pairs grouped until their inputs' sizes reach group_bytes (one large input is a
    group of its own)."""
    groups, current, size = [], [], 0
    for source, output in pairs:
        try:
            size += os.stat(source).st_size
        except OSError:
            pass
        current.append((source, output))
        if size >= group_bytes:
            groups.append(current)
            current, size = [], 0
    if current:
        groups.append(current)
    return groups


def worker_memory():
    """(resident bytes, bytes the allocator retains) of the calling process, for client.run."""
    with open("/proc/self/statm") as file:
        resident_pages = int(file.read().split()[1])
    return resident_pages * os.sysconf("SC_PAGE_SIZE"), pixmill.retained_memory()


def local_cluster(n_workers=None, threads_per_worker=1, memory_limit="auto"):
    """A LocalCluster of worker processes listening on 127.0.0.1 only, without a dashboard."""
    from distributed import LocalCluster

    return LocalCluster(
        n_workers=n_workers or os.cpu_count(),
        threads_per_worker=threads_per_worker,
        processes=True,
        host="127.0.0.1",
        dashboard_address=None,
        memory_limit=memory_limit,
        silence_logs=40,
    )


def convert(
    source,
    output_dir,
    *,
    to="dds",
    scheduler=None,
    n_workers=None,
    threads_per_worker=1,
    group_bytes=GROUP_BYTES,
    timeout=None,
    prepare=None,
    **options,
):
    """Converts every input of source (a folder, a glob pattern or a list of paths) into
    output_dir, each as <stem>.<to>, and returns the table of results in the inputs' order.

    scheduler: a dask Client, a scheduler address, or None for a local cluster made for the batch
    (n_workers processes of threads_per_worker threads each, which is also the thread cap of
    pixmill in each). options: those of pixmill.convert (format, gamma, mips, mip_filter,
    lenient). timeout: seconds the whole
    batch may take (dask's TimeoutError past it). prepare: called in the worker with each input
    before it is converted.
    """
    from distributed import Client, wait

    unknown = set(options) - set(CONVERT_OPTIONS)
    if unknown:
        raise TypeError(f"unknown options: {', '.join(sorted(unknown))}")
    os.makedirs(output_dir, exist_ok=True)
    sources = inputs_of(source)
    pairs = [(path, os.path.join(output_dir, os.path.splitext(os.path.basename(path))[0] + "." + to)) for path in sources]
    outputs = [output for _, output in pairs]
    if len(set(outputs)) != len(outputs):
        raise ValueError("two inputs would make the same output (the same stem)")
    digest = options_digest(to, options)

    cluster = None
    if scheduler is None:
        cluster = local_cluster(n_workers, threads_per_worker)
        client = Client(cluster)
    elif isinstance(scheduler, str):
        client = Client(scheduler)
    else:
        client = scheduler
    try:
        # Never fewer tasks than four a worker while inputs last, so that a few large textures
        # still spread over every worker.
        workers = max(1, len(client.scheduler_info()["workers"]))
        total = sum(os.stat(path).st_size for path, _ in pairs if os.path.exists(path))
        groups = groups_of(pairs, max(1, min(group_bytes, total // (4 * workers))))
        futures = [
            client.submit(_run_group, group, to, options, digest, threads_per_worker, prepare, pure=False)
            for group in groups
        ]
        wait(futures, timeout=timeout)
        rows = []
        for group, future in zip(groups, futures):
            try:
                rows.extend(future.result())
            except Exception as error:  # the task itself failed (its workers kept dying, say)
                note = f"{type(error).__name__}: {error}"
                rows.extend(Result(source, output, "failed", 0.0, note) for source, output in group)
    finally:
        if client is not scheduler:
            client.close()
        if cluster is not None:
            cluster.close()
    return rows

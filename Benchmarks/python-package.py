"""The Python package's figures beside the C++ call, the peers and the tool, in one run.

    PYTHONPATH=build/default/Python /usr/bin/python3 Benchmarks/python-package.py TOOL WORK [--quick]

TOOL is the pixmill tool, WORK a scratch folder. Prints, as markdown tables: what a call costs;
reads of PNG, EXR and DDS from 256^2 to 4096^2 by the package, by the C++ call in the same
process, and by Pillow and OpenImageIO's bindings; threads at once without the GIL; the peak
memory of a read and of DDS-to-DDS against the tool; part files left by killed writers; and a
batch of conversions on a local dask cluster against `xargs -P` of the tool, with the workers'
memory afterwards. Medians over repetitions, with the range.
"""

import argparse
import os
import shutil
import signal
import statistics
import subprocess
import sys
import threading
import time
import timeit

import numpy as np

import pixmill
import pixmill.batch


def median_range(values):
    return statistics.median(values), min(values), max(values)


def timed(call, repeats):
    call()  # warm: the file cached, the code paged in
    samples = []
    for _ in range(repeats):
        start = time.perf_counter()
        call()
        samples.append(time.perf_counter() - start)
    return median_range(samples)


def fmt_ms(triple):
    median, low, high = triple
    return f"{median * 1e3:.3g} [{low * 1e3:.3g}-{high * 1e3:.3g}]"


def texture(size, dtype, seed=0):
    y, x = np.mgrid[0:size, 0:size].astype(np.float32) / size
    rgba = np.stack([x, y, 0.5 + 0.4 * np.sin(x * 40) * np.cos(y * 30), np.where((x * 64) % 7 < 1, 0.5, 1.0)], -1)
    rgba += np.random.default_rng(seed).uniform(0, 1 / 64, rgba.shape)
    rgba = np.clip(rgba, 0, 1)
    if dtype == np.uint8:
        return (rgba * 255 + 0.5).astype(np.uint8)
    return rgba.astype(dtype)


def call_cost():
    print("\n## What a call costs (µs, best of 5 runs of 200000)\n")
    print("| call | µs |")
    print("|---|---|")
    for name, call in [
        ("_pixmill._noop() (the binding alone)", pixmill._pixmill._noop),
        ("pixmill.get_max_threads()", pixmill.get_max_threads),
        ("numpy.empty(0) (for scale)", lambda: np.empty(0)),
    ]:
        best = min(timeit.repeat(call, number=200000, repeat=5)) / 200000
        print(f"| {name} | {best * 1e6:.3f} |")


def peers():
    found = {}
    try:
        from PIL import Image

        found["Pillow"] = lambda path: np.asarray(Image.open(path))
    except ImportError:
        pass
    try:
        import OpenImageIO as oiio

        def read(path):
            buffer = oiio.ImageBuf(path)
            return buffer.get_pixels(oiio.UINT8 if buffer.spec().format == oiio.UINT8 else oiio.UNKNOWN)

        found["OIIO"] = read
    except ImportError:
        pass
    return found


def reads(work, sizes, repeats):
    print("\n## Reads (ms, median [range]); C++ = ReadImage on the same bytes in this process\n")
    print("| file | pixmill.imread | C++ call | imread / C++ | BGRA (no swap) | " + " | ".join(peers()) + " |")
    print("|---|---|---|---|---|" + "---|" * len(peers()))
    for size in sizes:
        for container, dtype in [("png", np.uint8), ("exr", np.float16), ("dds", np.uint8), ("dds", np.float16)]:
            path = os.path.join(work, f"read-{size}-{np.dtype(dtype).name}.{container}")
            if not os.path.exists(path):
                pixmill.imwrite(path, texture(size, dtype), lossy="ignore")
            package = timed(lambda: pixmill.imread(path), repeats)
            cxx = median_range(pixmill._pixmill._time_cxx_read(path, repeats))
            bgra = timed(lambda: pixmill.imread(path, order="BGRA"), repeats)
            cells = [fmt_ms(package), fmt_ms(cxx), f"{package[0] / cxx[0]:.3f}", fmt_ms(bgra)]
            for name, read in peers().items():
                try:
                    cells.append(fmt_ms(timed(lambda: read(path), repeats)))
                except Exception as error:  # a peer that cannot read the container
                    cells.append(f"- ({type(error).__name__})")
            print(f"| {size}² {np.dtype(dtype).name} {container.upper()} | " + " | ".join(cells) + " |")


def threads(work, repeats):
    print("\n## Threads at once without the GIL: 32 reads of a 1024² PNG, then of a 1024² half EXR\n")
    print("| file | one thread ms | 8 threads ms | speed-up |")
    print("|---|---|---|---|")
    for name, dtype in [("png", np.uint8), ("exr", np.float16)]:
        path = os.path.join(work, f"threads.{name}")
        pixmill.imwrite(path, texture(1024, dtype), lossy="ignore")

        def serial():
            for _ in range(32):
                pixmill.imread(path)

        def parallel():
            workers = [threading.Thread(target=lambda: [pixmill.imread(path) for _ in range(4)]) for _ in range(8)]
            for worker in workers:
                worker.start()
            for worker in workers:
                worker.join()

        one, eight = timed(serial, repeats), timed(parallel, repeats)
        print(f"| {name.upper()} | {fmt_ms(one)} | {fmt_ms(eight)} | {one[0] / eight[0]:.2f} |")


# The resident peak of the work alone: the peak is reset once the interpreter and the package are
# loaded ("5" to clear_refs), then read back from VmHWM.
PEAK = """
import sys, numpy, pixmill
def status(key):
    with open("/proc/self/status") as file:
        return next(int(line.split()[1]) * 1024 for line in file if line.startswith(key))
with open("/proc/self/clear_refs", "w") as file:
    file.write("5")
before = status("VmRSS:")
{work}
print(before, status("VmHWM:"))
"""


def peak_of(work_code):
    run = subprocess.run([sys.executable, "-c", PEAK.format(work=work_code)], capture_output=True, text=True, check=True)
    before, after = map(int, run.stdout.split())
    return after - before


def tool_peak(tool, *args):
    run = subprocess.run(["/usr/bin/time", "-f", "%M %e", tool, *args], capture_output=True, text=True, check=True)
    kib, seconds = run.stderr.strip().splitlines()[-1].split()
    return int(kib) * 1024, float(seconds)


CONVERT_TIMED = """
import time
start = time.perf_counter()
pixmill.convert({source!r}, {target!r})
print(time.perf_counter() - start, file=sys.stderr)
"""


def memory(work, tool, size, repeats):
    print(f"\n## Peak memory and time ({size}² RGBA16F DDS, image {size * size * 8 / 2**20:.0f} MiB; median of {repeats})\n")
    path = os.path.join(work, f"peak-{size}.dds")
    if not os.path.exists(path):
        pixmill.imwrite(path, texture(size, np.float16))
    image = size * size * 8
    reads, converts, tools = [], [], []
    for _ in range(repeats):
        reads.append(peak_of(f"pixmill.imread({path!r})"))
        run = subprocess.run(
            [sys.executable, "-c", PEAK.format(work=CONVERT_TIMED.format(source=path, target=path + ".py.dds"))],
            capture_output=True,
            text=True,
            check=True,
        )
        before, after = map(int, run.stdout.split())
        converts.append((after - before, float(run.stderr.strip().splitlines()[-1])))
        tools.append(tool_peak(tool, "convert", path, path + ".tool.dds"))
    read = statistics.median(reads)
    convert_bytes = statistics.median(b for b, _ in converts)
    convert_seconds = statistics.median(s for _, s in converts)
    tool_bytes = statistics.median(b for b, _ in tools)
    tool_seconds = statistics.median(s for _, s in tools)
    print("| work | peak above the process before it | / image | seconds |")
    print("|---|---|---|---|")
    print(f"| pixmill.imread | {read / 2**20:.0f} MiB | {read / image:.2f} | |")
    print(f"| pixmill.convert DDS to DDS (the call) | {convert_bytes / 2**20:.0f} MiB | {convert_bytes / image:.2f} | {convert_seconds:.3f} |")
    print(f"| pixmill convert, the tool (whole process) | {tool_bytes / 2**20:.0f} MiB | {tool_bytes / image:.2f} | {tool_seconds:.3f} |")


KILLED_WRITER = """
import numpy, pixmill, sys
image = numpy.random.default_rng(0).random((512, 512, 4), numpy.float32)
print('ready', flush=True)
while True: pixmill.imwrite(sys.argv[1], image)
"""


def kills(work, count):
    folder = os.path.join(work, "kills")
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    target = os.path.join(folder, "out.exr")
    for attempt in range(count):
        child = subprocess.Popen([sys.executable, "-c", KILLED_WRITER, target], stdout=subprocess.PIPE)
        child.stdout.readline()
        time.sleep(0.01 + (attempt % 10) * 0.013)
        child.send_signal(signal.SIGKILL)
        child.wait()
        child.stdout.close()
    stray = [name for name in os.listdir(folder) if name != "out.exr"]
    print(f"\n## Writers killed at random: {count} SIGKILLs of imwrite loops, {len(stray)} stray files left\n")


def batch(work, tool, workers, count, size, label):
    folder = os.path.join(work, f"batch-{label}")
    if not os.path.isdir(folder):
        os.makedirs(folder)
        for index in range(count):
            pixmill.imwrite(os.path.join(folder, f"t{index:04}.png"), texture(size, np.uint8, index))
    inputs = pixmill.batch.inputs_of(folder)
    xargs_out = os.path.join(work, f"xargs-{label}")
    dask_out = os.path.join(work, f"dask-{label}")
    shutil.rmtree(xargs_out, ignore_errors=True)
    shutil.rmtree(dask_out, ignore_errors=True)
    os.makedirs(xargs_out)
    lines = "".join(f"{path}\0{os.path.join(xargs_out, os.path.basename(path)[:-4])}.dds\0" for path in inputs)
    start = time.perf_counter()
    subprocess.run(["xargs", "-0", "-n", "2", "-P", str(workers), tool, "convert"], input=lines.encode(), check=True)
    xargs_seconds = time.perf_counter() - start
    from distributed import Client

    cluster = pixmill.batch.local_cluster(n_workers=workers)
    with Client(cluster) as client:
        client.run(lambda: pixmill.imread(inputs[0]))  # imported and warm in every worker
        start = time.perf_counter()
        rows = pixmill.batch.convert(inputs, dask_out, to="dds", scheduler=client, timeout=1800)
        dask_seconds = time.perf_counter() - start
        memories = client.run(pixmill.batch.worker_memory)
    cluster.close()
    assert {row.status for row in rows} == {"done"}, [row for row in rows if row.status != "done"][:3]
    same = sum(
        open(os.path.join(xargs_out, os.path.basename(row.output)), "rb").read() == open(row.output, "rb").read()
        for row in rows
    )
    resident = [rss for rss, _ in memories.values()]
    print(
        f"| {count} x {size}² PNG to DDS | {workers} | {xargs_seconds:.2f} | {dask_seconds:.2f} | "
        f"{xargs_seconds / dask_seconds:.2f} | {same}/{len(rows)} | {max(resident) / 2**20:.0f} MiB | "
        f"{sum(retained for _, retained in memories.values())} |"
    )


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("tool")
    parser.add_argument("work")
    parser.add_argument("--quick", action="store_true", help="smaller sizes and fewer repetitions")
    arguments = parser.parse_args()
    os.makedirs(arguments.work, exist_ok=True)
    quick = arguments.quick
    print("load:", os.getloadavg(), "cores:", os.cpu_count())
    call_cost()
    reads(arguments.work, [256, 1024] if quick else [256, 1024, 4096], 5 if quick else 9)
    threads(arguments.work, 3)
    memory(arguments.work, arguments.tool, 1024 if quick else 4096, 3 if quick else 5)
    kills(arguments.work, 10 if quick else 70)
    workers = min(15, os.cpu_count())
    print("\n## Batches: xargs -P of the tool against pixmill.batch on a local cluster (seconds, one run each)\n")
    print("| inputs | processes | xargs -P s | dask s | dask / xargs throughput | same bytes | largest idle worker | retained bytes |")
    print("|---|---|---|---|---|---|---|---|")
    batch(arguments.work, arguments.tool, workers, 20 if quick else 50, 512 if quick else 1024, "large")
    batch(arguments.work, arguments.tool, workers, 100 if quick else 1000, 64, "small")
    print("\nload:", os.getloadavg())


if __name__ == "__main__":
    main()

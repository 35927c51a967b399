#!/usr/bin/python3
# Whole-process statistics of 4096 x 4096 files: 'pixmill stats' beside 'oiiotool --stats' and
# Pillow (open, load, ImageStat's extrema and mean), each program started fresh per run and the
# runs interleaved (run 1 of every program, then run 2, ...), so that a change in the machine's
# load falls on all of them alike. Prints per file and program the median and range of the wall
# time and of the peak resident set, and the load before and after.
#
# Inputs: Benchmarks/make-big-png.py's PNG, the same as a half-float EXR (by oiiotool), and the
# seeded random block files of peer-pillow-block-decode.py (BC1, BC3, BC5, BC6H, BC7). What is
# computed differs: pixmill decodes sRGB to linear light and reports the linear minimum, maximum
# and average; oiiotool reports those and more (standard deviation, counts of NaN, infinities and
# zeros, constant-colour checks) of the values as stored; Pillow works on the 8-bit values
# (it reads no EXR, and no BC6H before Pillow 9.5).
#
#   /usr/bin/python3 Benchmarks/stats-processes.py [PIXMILL] [RUNS] [NAME...]
#
# PIXMILL defaults to the default preset's build, RUNS to 5; NAMEs pick inputs (png exr bc1 bc3
# bc5 bc6h bc7); PIXMILL_BEFORE=PATH adds another pixmill build (say, main's) to the same runs.
# Needs openimageio-tools, python3-pil, python3-numpy. Work files go to
# build/bench-stats/ (about 200 MB).
import importlib.util
import os
import statistics
import subprocess
import sys
import time

Root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
Pixmill = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else os.path.join(Root, "build/default/Tools/pixmill/pixmill")
Runs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
Chosen = set(sys.argv[3:])
Work = os.path.join(Root, "build/bench-stats")
os.makedirs(Work, exist_ok=True)

PillowStats = ("import sys\nfrom PIL import Image, ImageStat\nwith Image.open(sys.argv[1]) as Im:\n"
               "    Im.load()\n    Stat = ImageStat.Stat(Im)\n    print(Stat.extrema, Stat.mean)\n")


def MakeInputs():
    Png = os.path.join(Work, "big.png")
    if not os.path.exists(Png):
        subprocess.run(["/usr/bin/python3", os.path.join(Root, "Benchmarks/make-big-png.py"), Png], check=True)
    Exr = os.path.join(Work, "big.exr")
    if not os.path.exists(Exr):
        subprocess.run(["oiiotool", Png, "-d", "half", "-o", Exr], check=True)
    Inputs = [("png", Png, True), ("exr", Exr, False)]
    Spec = importlib.util.spec_from_file_location("Blocks", os.path.join(Root, "Benchmarks/peer-pillow-block-decode.py"))
    Blocks = importlib.util.module_from_spec(Spec)
    Spec.loader.exec_module(Blocks)
    for Name, Code, BlockBytes, FourCC in Blocks.Cases:
        Path = os.path.join(Work, Name + ".dds")
        if not os.path.exists(Path):
            with open(Path, "wb") as Out:
                Out.write(Blocks.File(Code, FourCC, Blocks.Blocks(Code, BlockBytes)))
        Inputs.append((Name.lower(), Path, True))
    return [Input for Input in Inputs if not Chosen or Input[0] in Chosen]


def Run(Command):
    """Wall seconds and peak resident MB of one fresh process."""
    Start = time.perf_counter()
    Process = subprocess.Popen(Command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    _, Status, Usage = os.wait4(Process.pid, 0)
    Seconds = time.perf_counter() - Start
    if os.waitstatus_to_exitcode(Status) != 0:
        sys.exit("failed: " + " ".join(Command) + "\n" + Process.stderr.read().decode())
    return Seconds, Usage.ru_maxrss / 1024.0


def Load():
    with open("/proc/loadavg") as LoadFile:
        return " ".join(LoadFile.read().split()[:3])


def Main():
    Inputs = MakeInputs()
    print(f"load before: {Load()} on {os.cpu_count()} cores; {Runs} interleaved runs")
    for Name, Path, bPillow in Inputs:
        Programs = [("pixmill", [Pixmill, "stats", Path]), ("oiiotool", ["oiiotool", Path, "--stats"])]
        if os.environ.get("PIXMILL_BEFORE"):
            Programs.insert(1, ("before", [os.environ["PIXMILL_BEFORE"], "stats", Path]))
        if bPillow:
            Programs.append(("Pillow", ["/usr/bin/python3", "-c", PillowStats, Path]))
        for _, Command in Programs:
            Run(Command)  # warm the file cache and the programs' libraries
        Results = {Program: [] for Program, _ in Programs}
        for _ in range(Runs):
            for Program, Command in Programs:
                Results[Program].append(Run(Command))
        for Program, Samples in Results.items():
            Seconds = [Sample[0] for Sample in Samples]
            Peaks = [Sample[1] for Sample in Samples]
            print(f"{Name:5} {Program:9} {statistics.median(Seconds):6.3f} s [{min(Seconds):.3f}-{max(Seconds):.3f}]"
                  f"  peak {statistics.median(Peaks):6.0f} MB [{min(Peaks):.0f}-{max(Peaks):.0f}]")
        print(f"      load {Load()}")
    print(f"load after: {Load()}")


if __name__ == "__main__":
    Main()

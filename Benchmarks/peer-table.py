#!/usr/bin/env python3
"""Prints, for every case and thread count in Google Benchmark JSON results whose runs are named
Case/Threads/Contender, Pixmill's rate over memcpy's and over the fastest peer's: medians of the
repetitions, with the range over Pixmill's repetitions against the other side's median."""
import json
import statistics
import sys
from collections import defaultdict

def main(paths):
    times = defaultdict(list)  # (case, threads, contender) -> real times of the repetitions
    for path in paths:
        with open(path) as handle:
            text = handle.read()
        # A program whose runs the filter left out writes nothing.
        if not text.strip():
            continue
        for run in json.loads(text)["benchmarks"]:
            if run.get("run_type") != "iteration":
                continue
            parts = run["name"].split("/")
            if len(parts) < 3:
                continue
            times[(parts[0], parts[1], parts[2])].append(run["real_time"])
    cases = sorted({(case, threads) for case, threads, _ in times}, key=lambda key: (key[0], key[1] != "one"))
    header = f"{'case':34} {'thr':3} {'Pixmill ms':>18} {'/memcpy':>17} {'best peer':>9} {'peer ms':>8} {'/best peer':>17}"
    print(header)
    print("-" * len(header))
    for case, threads in cases:
        pixmill = times.get((case, threads, "Pixmill"))
        copy = times.get((case, threads, "memcpy"))
        if not pixmill:
            continue
        median = statistics.median(pixmill)
        cell = f"{median:8.2f} [{min(pixmill):.1f}-{max(pixmill):.1f}]"
        def ratio(other):
            other_median = statistics.median(other)
            return f"{other_median / median:6.3f} [{other_median / max(pixmill):.3f}-{other_median / min(pixmill):.3f}]"
        copy_cell = ratio(copy) if copy else "-"
        peers = {name: statistics.median(values) for (c, t, name), values in times.items()
                 if c == case and t == threads and name not in ("Pixmill", "memcpy", "read")}
        if peers:
            best = min(peers, key=peers.get)
            peer_cell = f"{best:>9} {peers[best]:8.1f} {ratio(times[(case, threads, best)]):>17}"
        else:
            peer_cell = f"{'-':>9} {'-':>8} {'-':>17}"
        read = times.get((case, threads, "read"))
        read_cell = f"   /read {ratio(read)}" if read else ""
        print(f"{case:34} {threads:3} {cell:>18} {copy_cell:>17} {peer_cell}{read_cell}")
    print("\nRatios are rates (higher is faster for Pixmill): the other side's median time over Pixmill's;")
    print("brackets: against Pixmill's slowest and fastest repetition.")

if __name__ == "__main__":
    main(sys.argv[1:])

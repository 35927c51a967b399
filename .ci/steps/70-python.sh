# The Python package as a user gets it: installed from the default build into a fresh venv made
# with --system-site-packages (Debian's numpy and distributed), imported from outside the tree with
# nothing of the build tree loaded, the sample converted through it, and the cluster tests run
# against the installed copy. The README's test command has already run the package's tests in the
# build tree through ctest (labels Python and Batch), and 10-asan.sh runs them under
# AddressSanitizer (the sanitizer's runtime preloaded into the interpreter).
set -euo pipefail
Jobs=${PIXMILL_JOBS:-$(nproc)}
Repo=$PWD
cmake --preset default >/dev/null
cmake --build --preset default -j "$Jobs" >/dev/null

Work=$(mktemp -d)
trap 'rm -rf "$Work"' EXIT
/usr/bin/python3 -m venv --system-site-packages --without-pip "$Work/venv"
PIXMILL_PYTHON="$Work/venv/bin/python" cmake --install build/default --component Python
cd "$Work"
"$Work/venv/bin/python" - "$Repo" "$Work" <<'PY'
import os, sys
import numpy
import pixmill

repo, work = sys.argv[1], sys.argv[2]
assert pixmill.__file__.startswith(os.path.join(work, "venv")), pixmill.__file__
with open("/proc/self/maps") as maps:
    from_tree = {line.split()[-1] for line in maps if repo in line}
assert not from_tree, f"loaded from the tree: {sorted(from_tree)}"
image = pixmill.imread(os.path.join(repo, "Tools/pixmill/Samples/Albedo.png"))
pixmill.imwrite("Albedo.dds", image)
assert numpy.array_equal(pixmill.imread("Albedo.dds"), image)
print("installed package:", os.path.dirname(pixmill.__file__), "converted", image.shape, image.dtype)
PY
env -u PYTHONPATH PYTHONDONTWRITEBYTECODE=1 PIXMILL_SAMPLES="$Repo/Tools/pixmill/Samples" \
    "$Work/venv/bin/python" -m pytest -q -p no:cacheprovider -m cluster --rootdir="$Repo/Python/tests" \
    "$Repo/Python/tests"

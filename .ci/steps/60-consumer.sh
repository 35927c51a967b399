# Installs the default build into a temporary prefix, checks the installed shared objects, then
# builds the separate project of Tests/Consumer against that prefix alone and runs it.
set -euo pipefail
Jobs=${PIXMILL_JOBS:-$(nproc)}
cmake --preset default >/dev/null
cmake --build --preset default -j "$Jobs"

Work=$(mktemp -d)
trap 'rm -rf "$Work"' EXIT
Prefix=$Work/prefix
cmake --install build/default --prefix "$Prefix" >/dev/null

# Each library: a versioned file, the soname link and the development link.
for Library in Pixmill OrvCore OrvColor; do
  Soname=$(readelf -d "$Prefix/lib/lib$Library.so" | sed -n 's/.*Library soname: \[\(.*\)\]/\1/p')
  test "$Soname" = "lib$Library.so.0"
  test "$(readlink "$Prefix/lib/lib$Library.so")" = "lib$Library.so.0"
  test "$(readlink "$Prefix/lib/lib$Library.so.0")" = "lib$Library.so.0.1.0"
done
# The package must not point back into the source or build tree.
if grep -rl "$PWD" "$Prefix/lib/cmake"; then
  echo "installed package refers to $PWD" >&2
  exit 1
fi

# The consumer knows nothing of TBB: finding it is refused, so the package must not need it.
cmake -S Tests/Consumer -B "$Work/consumer" -DCMAKE_PREFIX_PATH="$Prefix" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_DISABLE_FIND_PACKAGE_TBB=ON >/dev/null
cmake --build "$Work/consumer" -j "$Jobs"
ldd "$Work/consumer/PixmillConsumer" | grep -q "libPixmill.so.0 => $Prefix/lib/"
"$Work/consumer/PixmillConsumer" > "$Work/output.txt"
diff -u Tests/Consumer/ExpectedOutput.txt "$Work/output.txt"
echo "consumer: built against the installed package and printed the expected output"

# The installed tool finds the installed libraries from where it stands and reads a sample.
ldd "$Prefix/bin/pixmill" | grep -q "libPixmill.so.0 => $Prefix/bin/../lib/"
"$Prefix/bin/pixmill" info Tools/pixmill/Samples/Gradient.dds >/dev/null
echo "installed pixmill: runs from the prefix"

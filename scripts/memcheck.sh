#!/usr/bin/env bash
# memcheck.sh BUILD_DIR: runs the main job (scripts/run-demo.sh, so exactly its
# commands) with every qxhost and qxfw run under valgrind memcheck, against the
# simulated controller. Fails on any memory error and on any definitely lost
# block. Use a build without sanitizers, e.g.
#   scripts/build.sh build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo && scripts/memcheck.sh build/release
set -euo pipefail
if [ $# -ne 1 ]; then
  echo "usage: $0 BUILD_DIR" >&2
  exit 2
fi
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
for tool in qxhost qxfw; do
  if [ ! -x "$build/bin/$tool" ]; then
    echo "memcheck: $build/bin/$tool is missing; build the qxhost and qxfw targets first" >&2
    exit 1
  fi
done
command -v valgrind >/dev/null || { echo "memcheck: valgrind is not installed" >&2; exit 1; }

# A stand-in build folder whose tools run the real ones under valgrind; each
# real binary still finds the plug-in beside itself.
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
mkdir -p "$stage/bin"
ln -s "$build/simulations" "$stage/simulations"
for tool in qxhost qxfw; do
  cat >"$stage/bin/$tool" <<WRAPPER
#!/usr/bin/env bash
exec valgrind --quiet --error-exitcode=1 --leak-check=full --errors-for-leak-kinds=definite \\
  --show-leak-kinds=definite --suppressions="$root/scripts/memcheck.supp" "$build/bin/$tool" "\$@"
WRAPPER
  chmod +x "$stage/bin/$tool"
done
"$root/scripts/run-demo.sh" "$stage"
echo "memcheck: no memory errors, no definite leaks"

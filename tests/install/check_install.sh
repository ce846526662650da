#!/usr/bin/env bash
# check_install.sh BUILD SCRATCH CMAKE CPACK SOURCE
# Installs a built tree with `cmake --install` and as Debian packages (extracted with
# dpkg-deb, no root needed), checks the layout and the run paths, and runs the
# installed qxhost against the installed simulated controller.
set -euo pipefail
build=$1 scratch=$2 cmake=$3 cpack=$4 source=$5

fail() { echo "FAIL: $*" >&2; exit 1; }
libdir=$(sed -n 's/^CMAKE_INSTALL_LIBDIR:PATH=//p' "$build/CMakeCache.txt")
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[ -n "$libdir" ] && [ -n "$version" ] || fail "the build tree has no install layout"

rm -rf "$scratch"
mkdir -p "$scratch"

# check_layout ROOT: the files where they belong, the simulated driver nowhere the
# loader looks by default, and no run path into the build or source tree.
check_layout() {
  local root=$1 lib="$1/$libdir"
  [ -L "$lib/libqxcntsae.so.1" ] || fail "$lib/libqxcntsae.so.1 is not the SONAME link"
  [ -e "$lib/libqxcntsae.so.1" ] || fail "$lib/libqxcntsae.so.1 dangles"
  [ -e "$lib/libSysLatch.so.5" ] || fail "libSysLatch.so.5 is not beside the plug-in"
  [ -f "$lib/qxcntsae/simulated/libqxcntdrv.so.1" ] || fail "the simulated driver is missing"
  for tool in qxhost qxfw; do
    [ -x "$root/bin/$tool" ] || fail "$root/bin/$tool is missing"
    gzip -t "$root/share/man/man1/$tool.1.gz" || fail "the manual page of $tool is missing or damaged"
  done
  for dir in "$lib" "$root/lib"; do
    if compgen -G "$dir/libqxcntdrv.so*" >/dev/null; then fail "a driver library sits in $dir"; fi
  done
  local file paths
  while IFS= read -r -d '' file; do
    [ "$(head -c 4 "$file" | od -An -c | tr -d ' ')" = "177ELF" ] || continue
    paths=$(readelf -d "$file" | sed -n 's/.*(R\(UN\)\{0,1\}PATH).*\[\(.*\)\]/\2/p')
    case "$paths" in
      *"$build"* | *"$source"*) fail "$file keeps a build-tree run path: $paths" ;;
    esac
    case "$file" in
      */libqxcntsae.so.*) [ "$paths" = '$ORIGIN' ] || fail "$file has run path '$paths', not \$ORIGIN" ;;
      *) [ -z "$paths" ] || fail "$file has a run path: $paths" ;;
    esac
  done < <(find "$root" -type f -print0)
}

# run_qxhost ROOT ARGS...: the installed qxhost with the installed simulated driver.
run_qxhost() {
  local root=$1; shift
  env LD_LIBRARY_PATH="$root/$libdir/qxcntsae/simulated:$root/$libdir" "$root/bin/qxhost" "$@"
}

expect_identity_and_properties() {
  local root=$1; shift
  local out
  out=$(run_qxhost "$root" "$@" info) || fail "qxhost info failed in $root"
  grep -q 'QX-CONTROLLER' <<<"$out" || fail "qxhost info does not name the expert: $out"
  out=$(run_qxhost "$root" "$@" props) || fail "qxhost props failed in $root"
  grep -q '"Qxonic"' <<<"$out" || fail "qxhost props does not show the manufacturer: $out"
}

echo "== cmake --install into a prefix"
prefix="$scratch/prefix"
"$cmake" --install "$build" --prefix "$prefix" >"$scratch/install.log"
check_layout "$prefix"
# No --plugin: the default must find the installed plug-in from the installed bin folder.
expect_identity_and_properties "$prefix"

echo "== Debian packages"
(cd "$scratch" && "$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/debs" >"$scratch/cpack.log") ||
  { cat "$scratch/cpack.log" >&2; fail "cpack failed"; }
declare -A deb
for package in qxcntsae qxcntsae-tools qxcntsae-simulated-controller; do
  deb[$package]=$(compgen -G "$scratch/debs/${package}_${version}_*.deb") || fail "no package $package"
  [ "$(dpkg-deb -f "${deb[$package]}" Package)" = "$package" ] || fail "${deb[$package]} is not $package"
done
dpkg-deb -f "${deb[qxcntsae-tools]}" Depends | grep -qF "qxcntsae (= $version)" ||
  fail "qxcntsae-tools does not depend on qxcntsae $version"
for package in qxcntsae qxcntsae-tools; do
  dpkg-deb -c "${deb[$package]}" >"$scratch/$package.contents"
  if grep -q 'libqxcntdrv' "$scratch/$package.contents"; then fail "$package carries a driver"; fi
done
dpkg-deb -c "${deb[qxcntsae-simulated-controller]}" | grep 'libqxcntdrv' >"$scratch/drivers.contents" || true
[ -s "$scratch/drivers.contents" ] || fail "the simulated driver package has no driver"
if grep -qv "\./usr/$libdir/qxcntsae/simulated/" "$scratch/drivers.contents"; then
  fail "the simulated driver package puts a driver outside its private folder"
fi

root="$scratch/root"
for file in "${deb[@]}"; do dpkg-deb -x "$file" "$root"; done
check_layout "$root/usr"
expect_identity_and_properties "$root/usr" --plugin "$root/usr/$libdir/libqxcntsae.so.1"
expect_identity_and_properties "$root/usr"

# Without the simulated folder on the path the plug-in finds no driver: the package
# did not put it where a real driver would be looked for.
set +e
env -u LD_LIBRARY_PATH "$root/usr/bin/qxhost" props >/dev/null 2>&1
rc=$?
set -e
[ "$rc" -eq 4 ] || fail "qxhost props without the simulated driver exited $rc, not 4 (no items)"
echo "install checks passed"

#!/usr/bin/env bash
# check_install.sh BUILD SCRATCH CMAKE CPACK SOURCE FORTIFIED
# Installs a built tree with `cmake --install` and as Debian packages (extracted with
# dpkg-deb, no root needed), checks the layout and the run paths, and runs the
# installed qxhost against the installed simulated controller.
set -euo pipefail
build=$1 scratch=$2 cmake=$3 cpack=$4 source=$5 fortified=$6

fail() { echo "FAIL: $*" >&2; exit 1; }
libdir=$(sed -n 's/^CMAKE_INSTALL_LIBDIR:PATH=//p' "$build/CMakeCache.txt")
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[ -n "$libdir" ] && [ -n "$version" ] || fail "the build tree has no install layout"

rm -rf "$scratch"
mkdir -p "$scratch"

# check_layout ROOT: the files where they belong, the stand-ins for the closed parts
# nowhere the loader looks by default, and no run path on anything we install.
check_layout() {
  local root=$1 lib="$1/$libdir"
  [ -L "$lib/libqxcntsae.so.1" ] || fail "$lib/libqxcntsae.so.1 is not the SONAME link"
  [ -e "$lib/libqxcntsae.so.1" ] || fail "$lib/libqxcntsae.so.1 dangles"
  [ -f "$lib/qxcntsae/simulated/libqxcntdrv.so.1" ] || fail "the simulated driver is missing"
  [ -f "$lib/qxcntsae/simulated/libSysLatch.so.5" ] || fail "the stand-in lock service is missing"
  readelf -d "$lib/libqxcntsae.so.1" | grep -q 'NEEDED.*\[libSysLatch\.so\.5\]' ||
    fail "the plug-in does not link the lock service at load time"
  check_lock_service_names "$lib/libqxcntsae.so.1"
  check_metrics_files "$root"
  for tool in qxhost qxfw; do
    [ -x "$root/bin/$tool" ] || fail "$root/bin/$tool is missing"
    gzip -t "$root/share/man/man1/$tool.1.gz" || fail "the manual page of $tool is missing or damaged"
  done
  for dir in "$lib" "$root/lib"; do
    if compgen -G "$dir/libqxcntdrv.so*" >/dev/null; then fail "a driver library sits in $dir"; fi
    if compgen -G "$dir/libSysLatch.so*" >/dev/null; then fail "a lock service library sits in $dir"; fi
  done
  local file paths
  while IFS= read -r -d '' file; do
    [ "$(head -c 4 "$file" | od -An -c | tr -d ' ')" = "177ELF" ] || continue
    paths=$(readelf -d "$file" | sed -n 's/.*(R\(UN\)\{0,1\}PATH).*\[\(.*\)\]/\2/p')
    case "$paths" in
      *"$build"* | *"$source"*) fail "$file keeps a build-tree run path: $paths" ;;
    esac
    [ -z "$paths" ] || fail "$file has a run path: $paths"
  done < <(find "$root" -type f -print0)
}

# check_hardening ROOT: every packaged program and library built with Debian's
# hardening flags: PIE, stack protector, fortified calls, relro and bind now.
# Control-flow marks are not asked for: Debian 12's C start files carry none, so no
# program linked there has them. The stand-in lock service copies only buffers sized
# at run time, so it has no call to fortify, which hardening-check counts as
# unprotected; the flag it is built with is the same as everywhere. Debug, sanitizer
# and fuzz builds are not fortified (FORTIFIED is OFF).
check_hardening() {
  command -v hardening-check >/dev/null || fail "hardening-check is missing (scripts/setup-deps.sh installs devscripts)"
  local file checked=0 unhardened=0 skip
  while IFS= read -r -d '' file; do
    [ "$(head -c 4 "$file" | od -An -c | tr -d ' ')" = "177ELF" ] || continue
    checked=$((checked + 1))
    skip=(--nocfprotection)
    [ "$fortified" = ON ] || skip+=(--nofortify)
    case "$file" in */qxcntsae/simulated/libSysLatch.so.*) skip+=(--nofortify) ;; esac
    hardening-check --quiet "${skip[@]}" "$file" >>"$scratch/hardening.log" 2>&1 || unhardened=$((unhardened + 1))
  done < <(find "$1" -type f -print0)
  [ "$unhardened" -eq 0 ] || { cat "$scratch/hardening.log" >&2; fail "$unhardened of $checked packaged files are not hardened"; }
  [ "$checked" -ge 5 ] || fail "hardening-check saw $checked programs and libraries, not the plug-in, two tools and two stand-ins"
}

# check_metrics_files ROOT: the metrics and verify services run the qxhost installed
# beside them, with the metrics timer and the alert rules.
check_metrics_files() {
  local root=$1 units="$1/lib/systemd/system"
  [ -f "$units/qxcntsae-metrics.timer" ] || fail "the metrics timer is missing"
  [ -f "$units/qxcntsae-metrics.service" ] || fail "the metrics service is missing"
  [ -f "$root/share/qxcntsae-tools/prometheus/qxcntsae-alerts.yml" ] || fail "the alert rules are missing"
  local installed=${root#"$scratch/root"}
  grep -qx "ExecStart=${installed:-/usr}/bin/qxhost metrics --textfile /var/lib/prometheus/node-exporter" \
    "$units/qxcntsae-metrics.service" || fail "the metrics service does not run the installed qxhost: $(grep ExecStart "$units/qxcntsae-metrics.service")"
  [ -f "$units/qxcntsae-verify.service" ] || fail "the verify service is missing"
  grep -qx "ExecStart=${installed:-/usr}/bin/qxhost verify" "$units/qxcntsae-verify.service" ||
    fail "the verify service does not run the installed qxhost: $(grep ExecStart "$units/qxcntsae-verify.service")"
}

# check_lock_service_names PLUGIN: the names the plug-in looks up at run time are
# the ones it imports (none) or holds as text, and the architecture document names them.
check_lock_service_names() {
  local plugin=$1 name
  if nm -D --undefined-only "$plugin" | grep -q 'ActionLock'; then
    fail "the plug-in imports a lock service function; it must look them up"
  fi
  for name in _Z16ObtainActionLockRKN2qx4util10StringBaseIcwwEES4_RNS1_IwcwEE \
              _Z16ObtainActionLockRN2qx4util10StringBaseIcwwEES3_RNS1_IwcwEE \
              _Z16RemoveActionLockRKN2qx4util10StringBaseIcwwEE _Z16RemoveActionLockRN2qx4util10StringBaseIcwwEE; do
    grep -qaF "$name" "$plugin" || fail "the plug-in does not look up $name"
    grep -qF "$name" "$source/docs/architecture.md" || fail "docs/architecture.md does not name $name"
  done
  [ "$(strings -a "$plugin" | grep '^_Z16\(Obtain\|Remove\)ActionLock' | sort -u | wc -l)" -eq 4 ] ||
    fail "the plug-in looks up other lock service names than the four documented"
}

# run_qxhost ROOT ARGS...: the installed qxhost with the installed stand-ins, chosen
# with the one documented variable.
run_qxhost() {
  local root=$1; shift
  env LD_LIBRARY_PATH="$root/$libdir/qxcntsae/simulated" "$root/bin/qxhost" "$@"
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
dpkg-deb -f "${deb[qxcntsae-tools]}" Depends | grep -qw 'libsodium23' ||
  fail "qxcntsae-tools does not depend on libsodium, which the signature check links"
dpkg-deb -f "${deb[qxcntsae]}" Depends | grep -qw 'libsyslatch5' ||
  fail "qxcntsae does not state its need for the platform's lock service"
dpkg-deb -f "${deb[qxcntsae-simulated-controller]}" Provides | grep -qw 'libsyslatch5' ||
  fail "the simulated package does not stand in for the lock service's package"
# The trusted-key folder, empty and root's, so that only the operator fills it.
dpkg-deb -c "${deb[qxcntsae-tools]}" >"$scratch/tools.contents"
grep -qE '^drwxr-xr-x root/root +0 .* \./etc/qxhost/trusted-keys\.d/$' "$scratch/tools.contents" ||
  fail "qxcntsae-tools does not ship /etc/qxhost/trusted-keys.d as root's 0755 folder"
if grep -q '\./etc/qxhost/trusted-keys\.d/.' "$scratch/tools.contents"; then
  fail "qxcntsae-tools ships a trusted key"
fi
for package in qxcntsae qxcntsae-tools; do
  dpkg-deb -c "${deb[$package]}" >"$scratch/$package.contents"
  if grep -q 'libqxcntdrv\|libSysLatch' "$scratch/$package.contents"; then fail "$package carries a closed part"; fi
done
awk '{print $NF}' "$scratch/qxcntsae.contents" | grep '\.so' >"$scratch/runtime.libraries" || true
[ "$(grep -vc 'libqxcntsae\.so' "$scratch/runtime.libraries")" -eq 0 ] ||
  fail "qxcntsae holds more than the plug-in: $(cat "$scratch/runtime.libraries")"
# Whole listings first: grep -q would close the pipe early, and pipefail would count dpkg-deb's SIGPIPE.
dpkg-deb -c "${deb[qxcntsae-simulated-controller]}" >"$scratch/simulated.contents"
grep 'libqxcntdrv\|libSysLatch' "$scratch/simulated.contents" >"$scratch/stand-ins.contents" || true
[ "$(grep -c '\.so\.[0-9.]*$' "$scratch/stand-ins.contents")" -ge 2 ] || fail "the simulated package lacks a stand-in"
if grep -qv "\./usr/$libdir/qxcntsae/simulated/" "$scratch/stand-ins.contents"; then
  fail "the simulated package puts a stand-in outside its private folder"
fi
grep -q 'README.driver.md' "$scratch/simulated.contents" ||
  fail "the simulator's README is not in the simulated package"
grep -q '\./usr/lib/tmpfiles.d/qxcntsae-simulated-controller.conf' "$scratch/simulated.contents" ||
  fail "the simulated package does not make the lock's folder at boot"
dpkg-deb -I "${deb[qxcntsae-simulated-controller]}" postinst | grep -q qxlatch ||
  fail "the simulated package does not make the lock's group"

# Debian policy, as lintian reads it: no error, and no warning without an override
# that says why.
if command -v lintian >/dev/null; then
  lintian --allow-root --fail-on error,warning --tag-display-limit 0 "${deb[@]}" >"$scratch/lintian.log" 2>&1 ||
    { cat "$scratch/lintian.log" >&2; fail "lintian finds errors or warnings"; }
else
  echo "lintian is not installed: the packages' policy check is skipped"
fi

root="$scratch/root"
for file in "${deb[@]}"; do dpkg-deb -x "$file" "$root"; done
check_layout "$root/usr"
check_hardening "$root"
expect_identity_and_properties "$root/usr" --plugin "$root/usr/$libdir/libqxcntsae.so.1"
expect_identity_and_properties "$root/usr"

# Without the simulated folder on the path nothing simulated is found: the plug-in
# cannot load without the platform's lock service, and says so.
set +e
out=$(env -u LD_LIBRARY_PATH "$root/usr/bin/qxhost" props 2>&1)
rc=$?
set -e
[ "$rc" -eq 3 ] || fail "qxhost props without the stand-ins exited $rc, not 3 (plug-in not loaded)"
grep -q 'libSysLatch\.so\.5' <<<"$out" || fail "qxhost does not name the missing lock service: $out"
echo "install checks passed"

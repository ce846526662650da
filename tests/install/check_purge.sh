#!/usr/bin/env bash
# check_purge.sh BUILD SCRATCH CPACK
# Installs the Debian packages with dpkg, lets qxhost keep its records, and purges the
# packages again: purging leaves none of their data, and the lock's group only while a
# file may still belong to it. dpkg runs in a private mount namespace whose /etc, /usr
# and /var are overlays on the machine's and whose /run is empty, so the machine keeps
# its own. Needs root and mount namespaces; exits 77 (skipped) without them.
set -euo pipefail

fail() { echo "FAIL: $*" >&2; exit 1; }

if [ "$1" != --inside ]; then
  build=$1 scratch=$2 cpack=$3
  if [ "$(id -u)" -ne 0 ] || ! unshare -m true 2>/dev/null; then
    echo "installing with dpkg needs root and a private mount namespace: skipped"
    exit 77
  fi
  version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
  libdir=$(sed -n 's/^CMAKE_INSTALL_LIBDIR:PATH=//p' "$build/CMakeCache.txt")
  rm -rf "$scratch"
  mkdir -p "$scratch/overlay"
  (cd "$scratch" && "$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/debs" >"$scratch/cpack.log") ||
    { cat "$scratch/cpack.log" >&2; fail "cpack failed"; }
  exec unshare -m --propagation private bash "$0" --inside "$scratch" "$version" "$libdir"
fi
scratch=$2 version=$3 lib=/usr/$4

# The overlays' upper folders must not live on an overlay themselves.
mount -t tmpfs tmpfs "$scratch/overlay"
for dir in etc usr var; do
  mkdir -p "$scratch/overlay/$dir/upper" "$scratch/overlay/$dir/work"
  mount -t overlay overlay \
    -o "lowerdir=/$dir,upperdir=$scratch/overlay/$dir/upper,workdir=$scratch/overlay/$dir/work" "/$dir"
done
mount -t tmpfs -o mode=0755 tmpfs /run
# Without the journal's socket (in /run) qxhost logs with syslog(3), which would reach the machine's.
if [ -e /dev/log ]; then mount --bind /dev/null /dev/log; fi
# No manual-page index rebuilt on every install.
rm -f /var/lib/man-db/auto-update
export TMPDIR="$scratch/overlay"
group=qxlatch
debs=("$scratch"/debs/qxcntsae-simulated-controller_"$version"_*.deb "$scratch"/debs/qxcntsae_"$version"_*.deb
      "$scratch"/debs/qxcntsae-tools_"$version"_*.deb)

dpkg_quiet() {  # dpkg_quiet LOG ARGS...: dpkg, its output shown only when it fails
  local log=$1; shift
  dpkg "$@" >"$log" 2>&1 || { cat "$log" >&2; fail "dpkg $* failed"; }
}

# install_and_keep_records: the three packages, and the records one self test leaves.
install_and_keep_records() {
  dpkg_quiet "$scratch/install.log" -i "${debs[@]}"
  getent group "$group" >/dev/null || fail "installing did not make the group $group"
  local out
  out=$(env LD_LIBRARY_PATH="$lib/qxcntsae/simulated" /usr/bin/qxhost selftest 2>&1) || fail "qxhost selftest failed: $out"
  [ -s /var/lib/qxhost/history.jsonl ] || fail "the self test left no history"
  [ -e /run/qxhost/update.lock ] || fail "the self test left no update lock file"
  # Stands for the stand-in lock service's lock file.
  : >/run/syslatch/probe
}

expect_gone() {  # expect_gone WHEN PATH...
  local when=$1 path; shift
  for path in "$@"; do
    [ ! -e "$path" ] && [ ! -L "$path" ] || fail "$path is left $when"
  done
}

expect_empty_group_folder() {  # expect_empty_group_folder PATH: as the boot makes it, and empty
  [ "$(stat -c '%a %U %G' "$1")" = "3775 root $group" ] || fail "$1 is not the group's folder: $(stat -c '%a %U %G' "$1")"
  [ -z "$(ls -A "$1")" ] || fail "$1 keeps $(ls -A "$1")"
}

echo "== purging every package at once: no data and no group left"
install_and_keep_records
dpkg_quiet "$scratch/purge-all.log" --purge qxcntsae-simulated-controller qxcntsae qxcntsae-tools
expect_gone "after purging every package at once" /var/lib/qxhost /run/qxhost /run/syslatch
if getent group "$group" >/dev/null; then fail "the group $group is left after purging every package at once"; fi

echo "== purging the tools alone: their records go, the group's folders stay for the stand-ins"
install_and_keep_records
dpkg_quiet "$scratch/purge-tools.log" --purge qxcntsae-tools
expect_empty_group_folder /var/lib/qxhost
expect_empty_group_folder /run/qxhost
getent group "$group" >/dev/null || fail "purging the tools removed the group of the installed stand-ins"

echo "== purging the rest after them: no data and no group left"
dpkg_quiet "$scratch/purge-rest.log" --purge qxcntsae qxcntsae-simulated-controller
expect_gone "after purging every package" /var/lib/qxhost /run/qxhost /run/syslatch
if getent group "$group" >/dev/null; then fail "the group $group is left after purging every package"; fi

echo "== purging the stand-ins while the tools' history remains: the group stays, and says why"
install_and_keep_records
[ "$(stat -c %G /var/lib/qxhost/history.jsonl)" = "$group" ] || fail "the history does not belong to the group"
dpkg_quiet "$scratch/remove.log" --remove qxcntsae-tools qxcntsae
dpkg_quiet "$scratch/purge-stand-ins.log" --purge qxcntsae-simulated-controller
expect_gone "after purging the stand-ins" /run/syslatch
[ -s /var/lib/qxhost/history.jsonl ] || fail "purging the stand-ins removed the history of the tools, which are only removed"
getent group "$group" >/dev/null || fail "the group $group was removed while the history still belongs to it"
grep -q "keeping the group $group: .*/var/lib/qxhost" "$scratch/purge-stand-ins.log" ||
  fail "the purge does not say why it keeps the group: $(cat "$scratch/purge-stand-ins.log")"
dpkg_quiet "$scratch/purge-tools-last.log" --purge qxcntsae-tools qxcntsae
expect_gone "after purging the tools last" /var/lib/qxhost /run/qxhost
echo "purge checks passed"

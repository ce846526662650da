#!/bin/sh
# The plug-in exports exactly one symbol of its own and carries its SONAME.
set -eu
lib="$1"
soname=$(readelf -d "$lib" | sed -n 's/.*Library soname: \[\(.*\)\].*/\1/p')
if [ "$soname" != "libqxcntsae.so.1" ]; then
  echo "SONAME is '$soname', expected libqxcntsae.so.1" >&2
  exit 1
fi
symbols=$(nm -D --defined-only "$lib" | awk '{print $NF}')
if [ "$symbols" != "createQxControllerSysApiExpert" ]; then
  echo "exported symbols differ from the entry point alone:" >&2
  echo "$symbols" >&2
  exit 1
fi
nm -D --defined-only "$lib" | grep -q ' T createQxControllerSysApiExpert$' || {
  echo "the entry point is not a C function in the text section" >&2
  exit 1
}
echo "ok: SONAME $soname, one export"

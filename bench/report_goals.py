#!/usr/bin/env python3
"""Prints each performance goal with its ratio, computed from one run's Google
Benchmark JSON files (median of the interleaved repetitions)."""
import json
import sys


def load(paths):
    medians, contexts = {}, []
    for path in paths:
        try:
            with open(path) as f:
                data = json.load(f)
        except (OSError, ValueError) as e:
            print(f"cannot read {path}: {e}", file=sys.stderr)
            continue
        contexts.append((path, data.get("context", {})))
        for b in data.get("benchmarks", []):
            if b.get("run_type") == "aggregate" and b.get("aggregate_name") != "median":
                continue
            name = b.get("run_name", b["name"])
            medians[name] = b
    return medians, contexts


def throughput(m, name):
    b = m.get(name)
    return None if b is None else b.get("bytes_per_second")


def time_of(m, name):
    b = m.get(name)
    return None if b is None else b.get("real_time")


def counter(m, name, *keys):
    """The largest of the named counters of one benchmark; None when it has none."""
    b = m.get(name)
    values = [] if b is None else [b[k] for k in keys if k in b]
    return max(values) if values else None


def throughput_items(m, name):
    b = m.get(name)
    return None if b is None else b.get("items_per_second")


def line(goal, ratio, target, passes, detail=""):
    if ratio is None:
        print(f"{goal}: not measured ({target})")
        return
    verdict = "PASS" if passes(ratio) else "FAIL"
    print(f"{goal}: {ratio:.2f}x ({target}) {verdict}{'  ' + detail if detail else ''}")


def gbps(v):
    return "n/a" if v is None else f"{v / 1e9:.2f} GB/s"


def main(paths):
    m, contexts = load(paths)
    for path, ctx in contexts:
        extra = f", checksum: {ctx['crc32_implementation']}" if "crc32_implementation" in ctx else ""
        print(f"{path}: Google Benchmark library build type {ctx.get('library_build_type', '?')}, "
              f"{ctx.get('num_cpus', '?')} CPUs at {ctx.get('mhz_per_cpu', '?')} MHz{extra}")
    print()

    small, large = 4 << 20, 64 << 20
    crc = {n: throughput(m, f"BM_Crc32/{n}/real_time") for n in (small, large)}
    zlib = {n: throughput(m, f"BM_ZlibCrc32/{n}/real_time") for n in (small, large)}
    mcpy = {n: throughput(m, f"BM_Memcpy/{n}/real_time") for n in (small, large)}
    read = {n: throughput(m, f"BM_PlainRead/{n}/real_time") for n in (small, large)}

    def ratio(a, b):
        return None if a is None or b is None or b == 0 else a / b

    detail = (f"crc {gbps(crc[large])}, zlib {gbps(zlib[large])}, memcpy {gbps(mcpy[large])}, "
              f"plain read {gbps(read[large])}")
    line("Checksum 64 MiB vs zlib crc32", ratio(crc[large], zlib[large]), ">= 3.5x", lambda r: r >= 3.5, detail)
    line("Checksum 64 MiB vs memcpy", ratio(crc[large], mcpy[large]), ">= 1.6x", lambda r: r >= 1.6)
    line("Checksum 4 MiB vs zlib crc32", ratio(crc[small], zlib[small]), ">= 5x", lambda r: r >= 5.0,
         f"crc {gbps(crc[small])}, zlib {gbps(zlib[small])}, plain read {gbps(read[small])}")
    print(f"Checksum 64 MiB vs plain read (the limit): "
          f"{'n/a' if ratio(crc[large], read[large]) is None else f'{ratio(crc[large], read[large]):.2f}x'}")

    accept, file_read = time_of(m, "BM_FirmwareAcceptance/real_time"), time_of(m, "BM_PlainReadOfTheFile/real_time")
    line("Firmware acceptance vs plain read", ratio(accept, file_read), "<= 1.5x", lambda r: r <= 1.5,
         f"examination {accept:.2f} ms, plain read {file_read:.2f} ms" if accept and file_read else "")
    heap = counter(m, "BM_FirmwareAcceptance/real_time", "heap_peak_growth_bytes", "heap_mallinfo_growth_bytes")
    if heap is None:
        print("Firmware acceptance heap growth: not measured (< 1 MiB)")
    else:
        print(f"Firmware acceptance heap growth: {heap:.0f} bytes (< 1 MiB) {'PASS' if heap < (1 << 20) else 'FAIL'}")

    request, request_map = time_of(m, "BM_GetItemProperties"), time_of(m, "BM_PlainMapCopyOfTheRequestBag")
    line("Property request vs plain map copy", ratio(request, request_map), "<= 1.5x", lambda r: r <= 1.5,
         f"request {request:.0f} ns, map copy {request_map:.0f} ns" if request and request_map else "")
    clone, plain = time_of(m, "BM_BagClone"), time_of(m, "BM_PlainMapCopy")
    line("  its bag Clone vs plain map copy", ratio(clone, plain), "<= 1.5x", lambda r: r <= 1.5,
         f"Clone {clone:.0f} ns, map copy {plain:.0f} ns" if clone and plain else "")
    calls = counter(m, "BM_GetItemProperties", "driver_calls_per_request")
    if calls is None:
        print("Property request driver calls: not measured (exactly 4)")
    else:
        print(f"Property request driver calls: {calls:g} per request (exactly 4) {'PASS' if calls == 4 else 'FAIL'}")
    one = throughput_items(m, "BM_GetItemPropertiesThreads/real_time/threads:1")
    eight = throughput_items(m, "BM_GetItemPropertiesThreads/real_time/threads:8")
    line("Contention, 8 threads vs 1", ratio(eight, one), ">= 0.9x", lambda r: r >= 0.9,
         f"1 thread {one:.0f}/s, 8 threads {eight:.0f}/s in total" if one and eight else "")

    report_firmware_files(m)


def report_firmware_files(m):
    """The tools' sealed copy of a file, and the memory a one-line 128 MiB file costs."""
    copy, anon, read = (time_of(m, f"{n}/real_time") for n in
                        ("BM_SealedFileCopy", "BM_ReadIntoAnonymousCopy", "BM_ReadPassOverTheFile"))
    if copy is None or read is None:
        print("Sealed copy of a 64 MiB file vs read pass: not measured (cost, no goal)")
    else:
        print(f"Sealed copy of a 64 MiB file vs read pass: {copy / read:.2f}x (cost, no goal)  copy {copy:.1f} ms, "
              f"read pass {read:.1f} ms" + (f", anonymous copy {anon:.1f} ms" if anon else ""))
    for name, what in (("BM_LongLineExamination", "plug-in examination"), ("BM_LongLineReport", "tools' report")):
        b = m.get(f"{name}/iterations:3/real_time")
        peak = None if b is None else max(b.get("heap_peak_above_image_bytes", 0), b.get("rss_peak_above_image_bytes", 0))
        if peak is None:
            print(f"One-line 128 MiB file, {what}, peak above the image: not measured (< 1 MiB)")
        else:
            print(f"One-line 128 MiB file, {what}, peak above the image: {peak:.0f} bytes (< 1 MiB) "
                  f"{'PASS' if peak < (1 << 20) else 'FAIL'}")


if __name__ == "__main__":
    main(sys.argv[1:])

#!/usr/bin/env python3
"""Prints each performance goal with its ratio, computed from one run's Google
Benchmark JSON files (median of the interleaved repetitions). Goals measured over
several process runs take the median of the runs' ratios."""
import json
import statistics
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


def load_runs(paths):
    """One dictionary of medians per file, for goals that compare process runs
    (a file without their benchmarks is no run of theirs)."""
    return [load([path])[0] for path in paths]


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


def report_read_limit(m, crc, read):
    """The checksum as a fraction of the read limit: the fastest of the plain read
    kernels measured on these bytes (the one chosen for this CPU and each forced)."""
    for size, label in ((4 << 20, "4 MiB"), (64 << 20, "64 MiB")):
        kernels = {"chosen": read[size]}
        for kernel in ("Sse2", "Avx2"):
            kernels[kernel.lower()] = throughput(m, f"BM_PlainRead{kernel}/{size}/real_time")
        measured = {name: v for name, v in kernels.items() if v is not None}
        limit = max(measured.values()) if measured else None
        fraction = None if crc[size] is None or not limit else crc[size] / limit
        print(f"Checksum {label} as a fraction of the read limit: "
              f"{'n/a' if fraction is None else f'{fraction:.2f}'}  (limit {gbps(limit)}, the fastest of "
              f"{', '.join(f'{name} {gbps(v)}' for name, v in measured.items()) or 'none'})")


CONTENTION_ONE = "BM_GetItemPropertiesThreads/threads:1/iterations:1/manual_time"
CONTENTION_EIGHT = "BM_GetItemPropertiesThreads/threads:8/iterations:1/manual_time"
REFERENCE_ONE = "BM_InheritingMutexReference/threads:1/iterations:1/manual_time"
REFERENCE_EIGHT = "BM_InheritingMutexReference/threads:8/iterations:1/manual_time"


def eight_to_one(runs, one_name, eight_name):
    """The 8/1 throughput ratio and both throughputs of every run that has them."""
    ratios, ones, eights = [], [], []
    for m in runs:
        one, eight = throughput_items(m, one_name), throughput_items(m, eight_name)
        if one and eight:
            ratios.append(eight / one)
            ones.append(one)
            eights.append(eight)
    return ratios, ones, eights


def report_contention(runs):
    """8 callers against 1, set beside the same ratio of the reference (one
    recursive priority-inheritance mutex held around a spin as long as a single
    request), and the slowest of the 8 against their mean: each the median over
    separate process runs, whose one-caller figures differ."""
    ratios, ones, eights = eight_to_one(runs, CONTENTION_ONE, CONTENTION_EIGHT)
    references, ref_ones, ref_eights = eight_to_one(runs, REFERENCE_ONE, REFERENCE_EIGHT)
    shares = [s for s in (counter(m, CONTENTION_EIGHT, "slowest_thread_share") for m in runs) if s is not None]
    holds = [h for h in (counter(m, REFERENCE_EIGHT, "hold_ns") for m in runs) if h is not None]
    runs_text = f"median of {len(ratios)} process runs"
    plug_in = statistics.median(ratios) if ratios else None
    reference = statistics.median(references) if references else None
    if plug_in is None or reference is None:
        line(f"Contention, 8 threads vs 1 ({runs_text})", None, ">= the reference's ratio", lambda r: False)
    else:
        print(f"Contention, 8 threads vs 1 ({runs_text}): plug-in {plug_in:.4f}x, reference {reference:.4f}x "
              f"(plug-in >= reference) {'PASS' if plug_in >= reference else 'FAIL'}")
        print(f"  plug-in runs {' '.join(f'{r:.4f}' for r in ratios)}; 1 thread {statistics.median(ones):.0f}/s, "
              f"8 threads {statistics.median(eights):.0f}/s in total")
        print(f"  reference runs {' '.join(f'{r:.4f}' for r in references)}; 1 thread "
              f"{statistics.median(ref_ones):.0f}/s, 8 threads {statistics.median(ref_eights):.0f}/s in total; "
              f"held {statistics.median(holds):.0f} ns (the single-request median)")
    line(f"Contention, slowest of 8 threads vs their mean ({runs_text})",
         statistics.median(shares) if shares else None, ">= 0.5x", lambda r: r >= 0.5,
         f"runs {' '.join(f'{r:.2f}' for r in shares)}" if shares else "")


def main(paths):
    m, contexts = load(paths)
    for path, ctx in contexts:
        extra = f", checksum: {ctx['crc32_implementation']}" if "crc32_implementation" in ctx else ""
        extra += f", read limit: {ctx['read_kernel']}" if "read_kernel" in ctx else ""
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
              f"read limit {gbps(read[large])}")
    line("Checksum 64 MiB vs zlib crc32", ratio(crc[large], zlib[large]), ">= 3.5x", lambda r: r >= 3.5, detail)
    line("Checksum 64 MiB vs memcpy", ratio(crc[large], mcpy[large]), ">= 1.6x", lambda r: r >= 1.6)
    line("Checksum 4 MiB vs zlib crc32", ratio(crc[small], zlib[small]), ">= 5x", lambda r: r >= 5.0,
         f"crc {gbps(crc[small])}, zlib {gbps(zlib[small])}, read limit {gbps(read[small])}")
    report_read_limit(m, crc, read)

    accept, file_read = time_of(m, "BM_FirmwareAcceptance/real_time"), time_of(m, "BM_PlainReadOfTheFile/real_time")
    line("Firmware acceptance vs the read limit", ratio(accept, file_read), "<= 1.5x", lambda r: r <= 1.5,
         f"examination {accept:.2f} ms, read limit {file_read:.2f} ms" if accept and file_read else "")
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
    report_contention(load_runs(paths))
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
    pack = m.get("BM_PackThreeGiBPayload/iterations:1/real_time")
    growth = None if pack is None else pack.get("rss_peak_above_start_bytes")
    if growth is None:
        print("qxfw pack, 3 GiB payload, resident growth: not measured (< 8 MiB)")
    else:
        print(f"qxfw pack, 3 GiB payload, resident growth: {growth:.0f} bytes (< 8 MiB) "
              f"{'PASS' if growth < (8 << 20) else 'FAIL'}")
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

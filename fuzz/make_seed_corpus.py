#!/usr/bin/env python3
"""Writes the small synthetic seed corpora of the fuzz targets.

Run from anywhere; the files land in fuzz/corpus/<target>/. Firmware seeds
carry a correct FileCRC so that they also pass the checksum check.
"""
import pathlib

ROOT = pathlib.Path(__file__).resolve().parent / "corpus"


def crc32(data: bytes) -> int:
    crc = 0xFFFFFFFF
    for byte in data:
        crc ^= byte << 24
        for _ in range(8):
            crc = ((crc << 1) ^ 0x1EDC6F41) if crc & 0x80000000 else crc << 1
            crc &= 0xFFFFFFFF
    return (~crc & 0xFFFFFFFF) if data else 0


def image(header=(b"4", b"QX A-1", b"21.8.0f158"), sections=((b"EmbeddedController", None, b"abc"),), tail=b"\r\n"):
    body = b""
    for key, value in zip((b"FileFormat::", b"SupportedModelList::", b"PackageVersion::"), header):
        if value is not None:
            body += key + value + b"\r\n"
    for target, count, payload in sections:
        count = str(len(payload)).encode() if count is None else count
        body += b"HardwareTarget::" + target + b"\r\nByteCount::" + count + b"\r\n\r\n" + payload
    body += tail
    return b"FileCRC::" + str(crc32(body)).encode() + b"\r\n" + body


FIRMWARE = {
    "one_section.bin": image(),
    "two_sections.bin": image(sections=((b"EmbeddedController", None, b"abc"), (b"Other", None, bytes(range(16))))),
    "no_final_crlf.bin": image(tail=b""),
    "empty_format.bin": image(header=(b"", b"QX A-1", b"21.8.0f158")),
    "no_package_version.bin": image(header=(b"4", b"QX A-1", None)),
    "count_not_a_number.bin": image(sections=((b"EmbeddedController", b"x", b"abc"),)),
    "count_too_large.bin": image(sections=((b"EmbeddedController", b"4294967295", b"abc"),)),
    "payload_with_keys.bin": image(sections=((b"EmbeddedController", None, b"HardwareTarget::\r\n\r\nByteCount::9"),)),
}

# The first byte of a settings seed is the reader's flags.
SETTINGS = {
    "shared.ini": b"\x02[Shared]\r\nLocalAdapterCacheTimeoutSeconds=30\r\n",
    "bom_quotes.ini": b"\x06\xef\xbb\xbf[A]\nk=\"42\"\nj='7'\n; comment\n#h=1\n",
    "line_ends.ini": b"\x02[A]\rk=1\n\rj=+2\r\n\r\nm=4294967296\x00n=-1",
    "continuation.ini": b"\x02[A]\nMsg Line1=ab\nMsg Line2=cd\nN Line1=1\nN Line02=2\n[a]\nMsg=z\n",
    "lenient.ini": b"\x09k:5\n[A]\nj:=6\nempty=\n[ B ]\n[broken\n",
    "wide.ini": b"\x02\xff\xfe[\x00A\x00]\x00",
}


def main():
    for target, files in (("fuzz_firmware_parser", FIRMWARE), ("fuzz_settings_reader", SETTINGS)):
        folder = ROOT / target
        folder.mkdir(parents=True, exist_ok=True)
        for name, data in files.items():
            (folder / name).write_bytes(data)


if __name__ == "__main__":
    main()

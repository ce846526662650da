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

# Fields for the pack round trip: format (4 bytes, little endian), then model,
# version and target each ended by 0xFF, then the payload.
def package(fmt=4, model=b"QX A-1", version=b"21.8.0f158", target=b"EmbeddedController", payload=b"QXFW\x00\x01"):
    return fmt.to_bytes(4, "little") + model + b"\xff" + version + b"\xff" + target + b"\xff" + payload


ROUNDTRIP = {
    "plain.pkg": package(),
    "empty_fields.pkg": package(0, b"", b"", b"", b""),
    "payload_with_keys.pkg": package(payload=b"HardwareTarget::X\r\nByteCount::9\r\n\r\nabc\r\n\r\n"),
    "large_format.pkg": package(0xFFFFFFFF, b"A-2", b"1.0.0a5", b"Other", bytes(range(256))),
    "model_with_key.pkg": package(model=b"QX A-1 PackageVersion::99.0.0f1"),
    "target_with_key.pkg": package(target=b"EmbeddedController ByteCount::1"),
}

UTF8 = {
    "empty.txt": b"",
    "leading_continuation.txt": b"\xa0\xed\x80",
    "ascii.txt": b"CPU Temp",
    "multibyte.txt": "Qx\u00e9\u20ac\U0001f600".encode(),
    "overlong.txt": b"\xc0\x80\xe0\x80\x80",
    "surrogate.txt": b"\xed\xa0\x80",
    "truncated.txt": b"ab\xe2\x82",
    "beyond_unicode.txt": b"\xf4\x90\x80\x80\xf8\x88\x80\x80\x80",
    "wide_units.txt": (0x41).to_bytes(4, "little") + (0xD800).to_bytes(4, "little") + (0x110000).to_bytes(4, "little"),
}

JSON = {
    "payload.json": b'{"file":"source/cControllerDevice","line":687,"component":"qxcntsae"}',
    "nested.json": b'{"a":[1,-2.5e+3,true,false,null,{"b":"\\u00e9\\n"}]} \r\n',
    "empty_array.json": b"[]",
    "unclosed.json": b'{"a":[1,2}',
    "trailing.json": b"{} x",
    "deep.json": b"[" * 300 + b"]" * 300,
    "leading_zero.json": b"[01]",
    "nul_inside.json": b"[3]\x00\n",
}


# One driver reply: mode, size (2 bytes), second-call flags, text bytes.
def reply(mode, size, flags, text):
    return bytes([mode]) + size.to_bytes(2, "little") + bytes([flags]) + text


DRIVER_REPLY = {
    "texts.bin": reply(0, 10, 0, b"QX C-7200") + reply(0, 6, 0, b"21.8.") + reply(0, 1, 0, b""),
    "without_nul.bin": reply(0, 4, 1, b"abcd") + reply(0, 4, 3, b"wxyz"),
    "statuses.bin": reply(4, 0, 0, b"") + reply(5, 0, 0, b"") + reply(6, 0, 0, b"") + reply(7, 3, 0, b"ab"),
    "zero_size.bin": reply(0, 0, 0, b"") + reply(0, 3, 2, b"\xe2\x82\xac"),
    "invalid_utf8.bin": reply(0, 5, 0, b"\xc0\x80\xff\xfe"),
}


def agreement_body(count=b"3", payload=b"abc", before=b"", model=b"QX A-1"):
    return (b"FileFormat::4\r\nSupportedModelList::" + model + b"\r\nPackageVersion::21.8.0f158\r\n" + before +
            b"HardwareTarget::EmbeddedController\r\nByteCount::" + count + b"\r\n\r\n" + payload + b"\r\n")


# Flags byte: bit 0 force, bits 1-2 installed version, bits 3-4 bytes before "FileCRC::".
AGREEMENT = {
    "accepted.bin": bytes([2 << 1]) + agreement_body(),
    "skipped.bin": bytes([0]) + agreement_body(),
    "forced.bin": bytes([1]) + agreement_body(),
    "byte_before_first_line.bin": bytes([(1 << 3) | (1 << 1)]) + b" " + agreement_body(),
    "negative_byte_count.bin": bytes([1 << 1]) + agreement_body(b"-4294967278", b"p" * 18),
    "byte_count_before_target.bin": bytes([1 << 1]) + agreement_body(before=b"ByteCount::99999\r\n"),
    "long_value.bin": bytes([1 << 1]) + agreement_body(model=b"M" * 4097),
    "two_sections.bin": bytes([1 << 1]) + agreement_body()[:-2] +
    b"HardwareTarget::EmbeddedController\r\nByteCount::1\r\n\r\nx\r\n",
}


def main():
    targets = (
        ("fuzz_firmware_parser", FIRMWARE),
        ("fuzz_settings_reader", SETTINGS),
        ("fuzz_firmware_roundtrip", ROUNDTRIP),
        ("fuzz_utf8", UTF8),
        ("fuzz_json_scanner", JSON),
        ("fuzz_driver_reply", DRIVER_REPLY),
        ("fuzz_firmware_agreement", AGREEMENT),
    )
    for target, files in targets:
        folder = ROOT / target
        folder.mkdir(parents=True, exist_ok=True)
        for name, data in files.items():
            (folder / name).write_bytes(data)


if __name__ == "__main__":
    main()

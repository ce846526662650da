// A controller driver whose text replies are scripted byte for byte, for the
// fuzz target that feeds driver replies through the wrapper. Built with the
// driver's SONAME, so the wrapper's dlopen finds it once it is linked in.
#pragma once

#include <cstddef>
#include <cstdint>

#define QXREPLY_API __attribute__((visibility("default")))

// Every later text read takes its reply from these bytes (copied). One reply:
//   byte 0     size query: 0-3 answer -26930 (a second call follows), 4 answers 0,
//              5 answers 1, 6 answers -26934, 7 answers -26930 and fails the second call
//   bytes 1-2  the size reported, little endian
//   byte 3     second call: bit 0 writes the bytes without a NUL, bit 1 reports another size
//   then up to "size" text bytes, any values
// An exhausted script answers -26934.
extern "C" QXREPLY_API void qxreply_setScript(const std::uint8_t* data, std::size_t size);

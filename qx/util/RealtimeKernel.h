// Whether the kernel is a real-time kernel: decides priority inheritance for the mutexes.
#pragma once

namespace qx::util {

// True exactly when the first byte of the file at `path` is '1'; a missing file is false.
bool ReadRealtimeFlag(const char* path) noexcept;
// ReadRealtimeFlag("/sys/kernel/realtime"), read once per process.
bool IsRealtimeKernel() noexcept;

}  // namespace qx::util

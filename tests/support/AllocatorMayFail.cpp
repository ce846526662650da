// Linked into tests that ask the heap for sizes it cannot give: under
// AddressSanitizer such a request then fails as it does in a normal build
// (the caller sees no memory) instead of ending the process with a report.
// Visible, since the runtime looks the hook up in the executable.
#if defined(__SANITIZE_ADDRESS__)
extern "C" __attribute__((visibility("default"))) const char* __asan_default_options() {
  return "allocator_may_return_null=1";
}
#endif

// Creates, names and joins one POSIX thread that runs an iThread. Failures are
// reported into a status block; the caller raises them with ThrowIfError.
#pragma once

#include <pthread.h>

#include <cstdint>

#include "includes/oskit/protons/thread/iThread.h"
#include "includes/oskit/quarks/StatusBlock.h"

namespace nOSKIT000 {

class tThreadController {
 public:
  static constexpr const char* kDefaultName = "qxcntsae";

  tThreadController() = default;
  tThreadController(const tThreadController&) = delete;
  tThreadController& operator=(const tThreadController&) = delete;
  // Does not wait: owners join before they destroy a started controller.
  virtual ~tThreadController();

  // Priority 0 (normal time-sharing) and the component's name.
  void start(iThread* runnable, StatusBlock* status);
  // A priority above 0 asks for round-robin real-time scheduling. A null name
  // leaves the new thread with the name it inherits.
  void start(iThread* runnable, std::int32_t priority, const char* name, StatusBlock* status);
  // Waits for a started thread to end; does nothing when none is pending.
  void join();

  bool IsRunning() const noexcept { return running_; }

 private:
  // What the new thread receives as its argument.
  struct tThreadBlock {
    pthread_t handle{};
    iThread* runnable = nullptr;
    void (*entry)(iThread*) = nullptr;
    char* name = nullptr;  // owned by the new thread once it is created
  };

  static void* ThreadMain(void* argument);
  static void RunEntry(iThread* runnable);

  tThreadBlock block_;
  bool running_ = false;
  bool created_ = false;
};

}  // namespace nOSKIT000

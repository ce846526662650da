#include "includes/oskit/protons/thread/tThreadController.h"

#include <sys/prctl.h>

#include <cxxabi.h>
#include <cstring>
#include <memory>

#include "includes/oskit/quarks/thread.h"
#include "qx/util/RaiseSiteLines.h"
#include "status/SourceInfo.h"

namespace nOSKIT000 {

namespace {

constexpr std::int64_t kAlreadyRunning = -52016;
constexpr const char* kControllerFile = "includes/oskit/protons/thread/tThreadController";

// The copy lets the caller's string go away once start returns, since the new thread reads the
// name later. Null stays null, which ThreadMain takes as no renaming.
std::unique_ptr<char[]> CopyName(const char* name) {
  if (name == nullptr) return nullptr;
  const std::size_t length = std::strlen(name);
  std::unique_ptr<char[]> copy(new char[length + 1]);
  std::memcpy(copy.get(), name, length + 1);
  return copy;
}

}  // namespace

tThreadController::~tThreadController() {
  // Forgets the thread without waiting for it; its owner has joined it already.
  created_ = false;
  block_.handle = pthread_t{};
}

void tThreadController::start(iThread* runnable, StatusBlock* status) { start(runnable, 0, kDefaultName, status); }

void tThreadController::start(iThread* runnable, std::int32_t priority, const char* name, StatusBlock* status) {
  if (running_) {
    SetStatus(status, kAlreadyRunning, qxsrc::kComponent, kControllerFile, qxline::thread::kAlreadyRunning);
    return;
  }
  if (created_) {
    block_.handle = pthread_t{};
    created_ = false;
  }
  running_ = false;
  if (status != nullptr && status->code < 0) return;

  block_.runnable = runnable;
  block_.entry = &tThreadController::RunEntry;
  block_.name = nullptr;

  tThreadAttributes attributes(status);
  if (!attributes.IsInitialised()) return;
  if (!attributes.SetScheduling(priority, status)) return;

  std::unique_ptr<char[]> nameCopy = CopyName(name);
  block_.name = nameCopy.get();
  if (!attributes.CreateThread(&block_.handle, &tThreadController::ThreadMain, &block_, status)) {
    block_.name = nullptr;  // nameCopy frees it
    return;
  }
  nameCopy.release();  // the new thread frees it
  running_ = true;
  created_ = true;
}

void tThreadController::join() {
  if (created_) {
    pthread_join(block_.handle, nullptr);
    created_ = false;
  }
  running_ = false;
}

void* tThreadController::ThreadMain(void* argument) {
  tThreadBlock* block = static_cast<tThreadBlock*>(argument);
  if (block->name != nullptr) {
    // Freed before the entry runs, which is early enough because prctl copies the name into the
    // kernel.
    const std::unique_ptr<char[]> name(block->name);
    block->name = nullptr;
    prctl(PR_SET_NAME, name.get(), 0, 0, 0);  // the kernel keeps 15 characters
  }
  block->entry(block->runnable);
  return nullptr;
}

void tThreadController::RunEntry(iThread* runnable) {
  if (runnable == nullptr) return;
  // The forced-unwind handler must stand before the catch-all: glibc aborts the process when that
  // unwind is swallowed.
  try {
    runnable->run();
  } catch (const abi::__forced_unwind&) {
    throw;  // thread cancellation must finish unwinding
  } catch (...) {
    // An exception leaving a thread body would end the host process.
  }
}

}  // namespace nOSKIT000

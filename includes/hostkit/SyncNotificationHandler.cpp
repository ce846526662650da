#include "includes/hostkit/SyncNotificationHandler.h"

#include <new>
#include <utility>

#include "hostapi/ItqSysEnumStringList.h"
#include "hostapi/ItqSysPlugPlayNotify.h"
#include "includes/hostkit/ComPtr.h"
#include "includes/hostkit/CtqSysEnumItemNamesSTL.h"
#include "qx/util/Utf8.h"

namespace hostkit {

SyncNotificationHandler::SyncNotificationHandler(ItqSysExpert* owner) : owner_(owner) {}

SyncNotificationHandler::~SyncNotificationHandler() {
  Kodex::CqxCSLock hold(lock_);
  ReleaseSinkLocked();
}

void SyncNotificationHandler::ReleaseSinkLocked() {
  // Cleared before the release, so a sink that calls back while being released sees none.
  if (IUnknown* old = sink_.exchange(nullptr)) old->Release();
}

void SyncNotificationHandler::SetSink(IUnknown* sink) {
  Kodex::CqxCSLock hold(lock_);
  // The new reference is taken first, so setting the sink already held cannot destroy it.
  if (sink != nullptr) sink->AddRef();
  ReleaseSinkLocked();
  sink_.store(sink);
}

void SyncNotificationHandler::ClearSink() {
  Kodex::CqxCSLock hold(lock_);
  ReleaseSinkLocked();
}

bool SyncNotificationHandler::IsConnected() { return sink_.load() != nullptr; }

void SyncNotificationHandler::Notify(std::uint32_t event, const std::string& name) {
  Notify(event, std::vector<std::string>{name});
}

void SyncNotificationHandler::Notify(std::uint32_t event, const std::vector<std::string>& names) {
  // Held across the call: the lock is recursive, so the sink may set or clear the sink
  // from inside Notify on this thread, and deliveries to one sink never overlap.
  Kodex::CqxCSLock hold(lock_);
  // Our own reference keeps the sink alive even if it clears itself during the call.
  const ComPtr<IUnknown> sink = ComPtr<IUnknown>::Share(sink_.load());
  if (!sink) return;

  ItemNameList wide;
  wide.reserve(names.size());
  for (const std::string& name : names) wide.emplace_back(qx::util::ToWide(name));

  ComPtr<ItqSysEnumStringList> items;
  try {
    items = CtqSysEnumItemNamesSTL<>::Create(std::move(wide));
  } catch (const std::bad_alloc&) {
    throw static_cast<int>(E_OUTOFMEMORY);
  }
  // The sink's answer is not acted on: there is nobody to report it to.
  static_cast<void>(static_cast<ItqSysPlugPlayNotify*>(sink.get())->Notify(owner_, event, items.get()));
}

}  // namespace hostkit

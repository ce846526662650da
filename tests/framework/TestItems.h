// Items and a factory of the tests' own, with counters the tests look at.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "includes/hostkit/cache/Item.h"
#include "includes/hostkit/cache/ItemFactory.h"
#include "includes/hostkit/cache/ItemHandle.h"

namespace frameworktest {

// Outlives the item, so a test can see what happened to it after deletion.
struct ItemProbe {
  std::atomic<int> invalidated{0};
  std::atomic<int> destroyed{0};
  std::atomic<int> attributeUpdates{0};
  // Unlike the counters this is not atomic, so read it only when no update can be running.
  std::vector<std::uint32_t> lastTags;
};

// Reports into a probe it shares with the test. nameThrows makes GetName raise, and changes is
// what UpdateAttributes answers; the remaining operations do nothing or return a fixed value.
class TestItem final : public hostkit::Item {
 public:
  TestItem(std::string name, std::shared_ptr<ItemProbe> probe, bool nameThrows = false, bool changes = false)
      : name_(std::move(name)), probe_(std::move(probe)), nameThrows_(nameThrows), changes_(changes) {}
  ~TestItem() override { ++probe_->destroyed; }

  std::uint32_t GetAttributeState(std::uint32_t) override { return 1; }
  void Invalidate() override { ++probe_->invalidated; }
  void UpdateProperties() override {}
  bool UpdateAttributes(const std::vector<std::uint32_t>& tags) override {
    ++probe_->attributeUpdates;
    // Replaces the tags of the call before, so only the latest request can be checked.
    probe_->lastTags = tags;
    return changes_;
  }
  ItqSysPropertyBag4* GetPropertyBag() override { return nullptr; }
  std::string GetName() override {
    if (nameThrows_) throw std::runtime_error("no name");
    return name_;
  }
  void DiagnosticRequest1(std::uint32_t) override {}
  void SelfTest(std::uint32_t, std::string&) override {}
  void DiagnosticRequest3(std::string&) override {}
  std::string BeginFirmwareUpdate(bool, std::uint32_t, const std::string&, std::uint32_t, IUnknown*) override {
    return {};
  }
  void UpdateFirmware(const std::string&, bool, const std::string&, IUnknown*, bool&) override {}
  void FirmwareRequest3(const std::string&, bool, const std::string&, bool&) override {}
  void FirmwareRequest4(const std::string&) override {}
  void GetFirmwareUpdateStatus(std::uint32_t&, std::uint32_t&, std::string&) override {}

 private:
  std::string name_;
  std::shared_ptr<ItemProbe> probe_;
  bool nameThrows_;
  bool changes_;
};

// The item made here always has a readable name; for one that raises from GetName, use TestFactory
// with nameless. The returned handle owns the item, while the caller may keep its own share of the
// probe.
inline hostkit::ItemHandlePtr MakeItem(const std::string& name, std::shared_ptr<ItemProbe> probe,
                                       bool changes = false) {
  return hostkit::ItemHandlePtr::Make(std::make_unique<TestItem>(name, std::move(probe), false, changes));
}

// Creates one item per requested name; `renamed` gives an item a different name,
// `nameless` items raise from GetName.
class TestFactory final : public hostkit::ItemFactory {
 public:
  explicit TestFactory(std::vector<std::string> present) : present_(std::move(present)) {}

  std::vector<std::string> DiscoverItemNames() override {
    // Counted before the throw, so failed discoveries show up as well.
    ++discoveries;
    if (discoveryThrows) throw std::runtime_error("discovery failed");
    return present_;
  }

  std::vector<hostkit::ItemHandlePtr> CreateItems(const std::vector<std::string>& names) override {
    // The count and the requested names are recorded first, so a test can see the request even
    // when creationThrows makes it fail.
    ++creations;
    requested.push_back(names);
    if (creationThrows) throw std::runtime_error("creation failed");
    std::vector<hostkit::ItemHandlePtr> handles;
    for (const std::string& name : names) {
      const auto rename = renamed.find(name);
      // With renamed {"A" to "B"}, a request for "A" yields an item that calls itself "B" and
      // reports to the probe of "B". The nameless lookup still goes by the requested name, so "A"
      // has to be listed there.
      const std::string actual = rename == renamed.end() ? name : rename->second;
      handles.push_back(hostkit::ItemHandlePtr::Make(
          std::make_unique<TestItem>(actual, ProbeFor(actual), nameless.count(name) != 0)));
    }
    return handles;
  }

  // One probe per item name, shared by every item created under it.
  std::shared_ptr<ItemProbe> ProbeFor(const std::string& name) {
    // The first lookup inserts a null entry, which is filled at once. A test may therefore ask for
    // a probe before the item exists and gets the same one later.
    auto& probe = probes_[name];
    if (!probe) probe = std::make_shared<ItemProbe>();
    return probe;
  }

  // Only these two counters are atomic; the switches, maps and recorded requests have no lock and
  // should be set up before other threads use the factory.
  std::atomic<int> discoveries{0};
  std::atomic<int> creations{0};
  bool discoveryThrows = false;
  bool creationThrows = false;
  std::map<std::string, std::string> renamed;
  std::set<std::string> nameless;
  std::vector<std::vector<std::string>> requested;

 private:
  std::vector<std::string> present_;
  std::map<std::string, std::shared_ptr<ItemProbe>> probes_;
};

// The current count of a handle, read by a balanced AddRef/Release pair.
inline std::uint32_t CountOf(hostkit::ItemHandle* handle) {
  // AddRef answers the raised count: for a handle at 2 it gives 3, and 2 is returned. The handle
  // must not be null, and the caller needs a reference of its own, or the Release could be the
  // last one.
  const std::uint32_t now = handle->AddRef();
  handle->Release();
  return now - 1;
}

}  // namespace frameworktest

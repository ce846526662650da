// A notification sink of the tests' own: counts its references, deletes itself at 0
// and records every delivery, reading the names out of the enumerator it is given.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "hostapi/BStr.h"
#include "hostapi/ItqSysEnumStringList.h"
#include "hostapi/ItqSysPlugPlayNotify.h"

namespace frameworktest {

struct SinkProbe {
  struct Delivery {
    ItqSysExpert* source;
    ULONG event;
    std::vector<std::wstring> names;
  };
  std::vector<Delivery> deliveries;
  bool destroyed = false;
  std::atomic<int> inFlight{0};
  std::atomic<int> overlaps{0};
};

class CountingSink final : public ItqSysPlugPlayNotify {
 public:
  // Starts with one reference, owned by the test.
  explicit CountingSink(SinkProbe* probe) : probe_(probe) {}

  HRESULT QueryInterface(const IID& iid, void** out) override {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    if (iid != IID_IUnknown && iid != kIidOf<ItqSysPlugPlayNotify>) return E_NOINTERFACE;
    *out = this;
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++count_; }
  ULONG Release() override {
    const ULONG now = --count_;
    if (now == 0) delete this;
    return now;
  }

  HRESULT Notify(ItqSysExpert* source, ULONG event, ItqSysEnumStringList* items) override {
    if (probe_->inFlight.fetch_add(1) != 0) ++probe_->overlaps;
    SinkProbe::Delivery d{source, event, {}};
    if (items != nullptr) {
      for (;;) {
        BSTR name = nullptr;
        ULONG fetched = 0;
        items->Next(1, &name, &fetched);
        if (fetched == 0) break;
        hostapi::BStrHolder held(name);
        d.names.emplace_back(name);
      }
    }
    probe_->deliveries.push_back(std::move(d));
    if (onNotify) onNotify(items);
    probe_->inFlight.fetch_sub(1);
    return E_FAIL;  // the handler must not care
  }

  ULONG Count() const { return count_; }
  std::function<void(ItqSysEnumStringList*)> onNotify;

 private:
  ~CountingSink() { probe_->destroyed = true; }

  SinkProbe* probe_;
  std::atomic<ULONG> count_{1};
};

}  // namespace frameworktest

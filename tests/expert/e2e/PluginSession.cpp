/*
 * Plays the host towards the plug-in. A session gets one object from the entry point, queries it
 * for three interfaces and calls Initialize; the destructor calls Uninitialize before the
 * interface pointers are released. BagCollection receives bags from the expert and holds them for
 * the test.
 */
#include "tests/expert/e2e/PluginSession.h"

#include <cstdarg>
#include <cstdio>
#include <cwchar>
#include <stdexcept>

#include "hostapi/BStr.h"
#include "hostapi/QxEntryPoint.h"
#include "tests/support/PluginLibrary.h"

namespace e2e {
namespace {

// Resolves the plug-in's creation function from the library path set at build time.
hostapi::CreateExpertFn EntryPoint() { return qxtest::KeptEntryPoint(QX_PLUGIN_PATH); }

}  // namespace

HRESULT BagCollection::QueryInterface(const IID& iid, void** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  if (iid == iid_of<IUnknown>() || iid == iid_of<ItqSysPropertyBagCollection>()) {
    *out = static_cast<ItqSysPropertyBagCollection*>(this);
    AddRef();
    return S_OK;
  }
  return E_NOINTERFACE;
}

HRESULT BagCollection::GetCount(ULONG* count) {
  *count = static_cast<ULONG>(bags.size());
  return S_OK;
}

HRESULT BagCollection::GetItem(ULONG, ItqSysPropertyBag4**) { return E_NOTIMPL; }

HRESULT BagCollection::Add(ItqSysPropertyBag4* bag) {
  bags.push_back(ComPtr<ItqSysPropertyBag4>::Share(bag));
  return S_OK;
}

// Throws on any failed step, so a constructed session has all three interfaces and is initialised.
PluginSession::PluginSession() {
  ComPtr<IUnknown> object;
  if (EntryPoint()(object.put()) != S_OK) throw std::runtime_error("the entry point failed");
  if (object.As(expert_) != S_OK || object.As(diagnostic_) != S_OK || object.As(firmware_) != S_OK)
    throw std::runtime_error("the expert object lacks a host interface");
  if (expert_->Initialize() != S_OK) throw std::runtime_error("Initialize failed");
}

PluginSession::~PluginSession() {
  if (expert_) expert_->Uninitialize();
}

HRESULT PluginSession::EnumerateItems(std::vector<std::wstring>& names) const {
  ComPtr<ItqSysEnumStringList> list;
  const HRESULT hr = expert_->EnumerateItems(list.put());
  // The list stays null when there are no items, and the result code is passed on.
  if (!list) return hr;
  wchar_t* name = nullptr;
  ULONG fetched = 0;
  while (list->Next(1, &name, &fetched) == S_OK && fetched == 1) {
    // Takes ownership of the string, so it is freed on each pass.
    hostapi::BStrHolder owned(name);
    names.emplace_back(owned.get());
  }
  return hr;
}

HRESULT PluginSession::GetItemProperties(const wchar_t* item, ComPtr<ItqSysPropertyBag4>& bag) const {
  return expert_->GetItemProperties(item, bag.put());
}

}  // namespace e2e

#include "tests/expert/e2e/PluginSession.h"

#include <dlfcn.h>

#include <cstdarg>
#include <cstdio>
#include <cwchar>
#include <stdexcept>

#include "hostapi/BStr.h"
#include "hostapi/QxEntryPoint.h"

namespace e2e {
namespace {

// Loaded once per process and kept: the host never unloads an expert it still uses.
hostapi::CreateExpertFn EntryPoint() {
  static const hostapi::CreateExpertFn entry = [] {
    void* library = dlopen(QX_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) throw std::runtime_error(std::string("cannot load the plug-in: ") + dlerror());
    void* symbol = dlsym(library, hostapi::kEntryPointName);
    if (symbol == nullptr) throw std::runtime_error("the plug-in has no entry point");
    return reinterpret_cast<hostapi::CreateExpertFn>(symbol);
  }();
  return entry;
}

std::wstring Format(const wchar_t* format, ...) {
  wchar_t text[128];
  va_list args;
  va_start(args, format);
  std::vswprintf(text, sizeof text / sizeof text[0], format, args);
  va_end(args);
  return text;
}

std::wstring GuidText(const GUID& g) {
  return Format(L"{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1, g.Data2, g.Data3, g.Data4[0],
                g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
}

}  // namespace

std::optional<BagValue> ReadValue(ItqSysPropertyBag* bag, ULONG tag) {
  BagValue value;
  if (bag->GetPropertyType(tag, &value.type) != S_OK) return std::nullopt;
  HRESULT hr = E_FAIL;
  switch (value.type) {
    case kPropTypeBool: {
      std::int32_t v = 0;
      hr = bag->GetBool(tag, &v);
      value.text = v != 0 ? L"true" : L"false";
      break;
    }
    case kPropTypeInt: {
      std::int32_t v = 0;
      hr = bag->GetInt(tag, &v);
      value.text = Format(L"%d", v);
      break;
    }
    case kPropTypeUInt: {
      ULONG v = 0;
      hr = bag->GetUInt(tag, &v);
      value.text = Format(L"%u", v);
      break;
    }
    case kPropTypeDouble: {
      double v = 0;
      hr = bag->GetDouble(tag, &v);
      value.text = Format(L"%.17g", v);
      break;
    }
    case kPropTypeGuid: {
      GUID v{};
      hr = bag->GetGuid(tag, &v);
      value.text = GuidText(v);
      break;
    }
    case kPropTypeString: {
      hostapi::BStrHolder v;
      hr = bag->GetString(tag, v.put());
      value.text = v.get() != nullptr ? v.get() : L"";
      break;
    }
    default:
      value.text = L"?";
      hr = S_OK;
  }
  if (hr != S_OK) value.text = Format(L"read failed 0x%08X", static_cast<unsigned>(hr));
  return value;
}

std::vector<ULONG> TagsOf(ItqSysPropertyBag* bag) {
  std::vector<ULONG> tags;
  ComPtr<ItqSysEnumPropertyTag> tagEnum;
  if (bag->EnumPropertyTags(tagEnum.put()) != S_OK) return tags;
  ULONG tag = 0;
  ULONG fetched = 0;
  while (tagEnum->Next(1, &tag, &fetched) == S_OK && fetched == 1) tags.push_back(tag);
  return tags;
}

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

PluginSession::PluginSession() {
  ComPtr<IUnknown> object;
  if (EntryPoint()(object.put()) != S_OK) throw std::runtime_error("the entry point failed");
  if (object.As(expert_) != S_OK || object.As(diagnostic_) != S_OK ||
      object.As(firmware_) != S_OK)
    throw std::runtime_error("the expert object lacks a host interface");
  if (expert_->Initialize() != S_OK) throw std::runtime_error("Initialize failed");
}

PluginSession::~PluginSession() {
  if (expert_) expert_->Uninitialize();
}

HRESULT PluginSession::EnumerateItems(std::vector<std::wstring>& names) const {
  ComPtr<ItqSysEnumStringList> list;
  const HRESULT hr = expert_->EnumerateItems(list.put());
  if (!list) return hr;
  wchar_t* name = nullptr;
  ULONG fetched = 0;
  while (list->Next(1, &name, &fetched) == S_OK && fetched == 1) {
    hostapi::BStrHolder owned(name);
    names.emplace_back(owned.get());
  }
  return hr;
}

HRESULT PluginSession::GetItemProperties(const wchar_t* item, ComPtr<ItqSysPropertyBag4>& bag) const {
  return expert_->GetItemProperties(item, bag.put());
}

}  // namespace e2e

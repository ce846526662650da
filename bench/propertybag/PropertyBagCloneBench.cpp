// Clone of a bag shaped like the controller's, beside a plain copy of a std::map
// holding the same content.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <string>
#include <variant>

#include "hostapi/ItqSysPropertyBag.h"
#include "includes/hostkit/ComPtr.h"
#include "propertybag/CtqDynamicPropertyBag.h"

namespace {

using PlainValue = std::variant<std::wstring, double, std::int32_t, std::uint32_t, GUID>;
using PlainBag = std::map<std::uint32_t, PlainValue>;

constexpr int kProperties = 64;
constexpr GUID kItemGuid = hostapi::ParseGuid("275AA763-ED7C-4E55-8DF9-89DAB3868DD6");

// 24 strings, 20 doubles, 10 signed and 9 unsigned integers, one GUID.
PlainValue ValueFor(int i) {
  if (i == 0) return kItemGuid;
  // With 26 or 27 characters the text is too long for the inline buffer of the usual std::wstring
  // implementations, so copying the map allocates for each string.
  if (i <= 24) return L"controller property text " + std::to_wstring(i);
  if (i <= 44) return 20.5 + i;
  if (i <= 54) return static_cast<std::int32_t>(-i);
  // These values lie above the signed 32-bit range: i = 55 gives 0x80000037.
  return static_cast<std::uint32_t>(0x80000000u + i);
}

// Tags run from 0x1000 to 0x40000 in steps of 0x1000. They are all distinct, so emplace drops
// nothing and the map holds kProperties entries.
PlainBag MakePlain() {
  PlainBag plain;
  for (int i = 0; i < kProperties; ++i) plain.emplace(0x1000u * (i + 1), ValueFor(i));
  return plain;
}

ComPtr<ItqSysPropertyBag4> MakeBag(const PlainBag& plain) {
  CtqDynamicPropertyBagObject* raw = nullptr;
  if (FAILED(CtqDynamicPropertyBagObject::CreateInstance(&raw))) return {};
  // Takes the reference that Adopt then hands to the ComPtr, whose release balances it.
  raw->AddRef();
  auto bag = ComPtr<ItqSysPropertyBag4>::Adopt(raw);
  for (const auto& [tag, value] : plain) {
    // A plain copy of the tag, because a C++17 lambda cannot capture a structured binding.
    const std::uint32_t t = tag;
    std::visit(
        [&](const auto& v) {
          using V = std::decay_t<decltype(v)>;
          // The branches must be if constexpr: the lambda is instantiated for each alternative,
          // and v.c_str() would not compile for a double.
          if constexpr (std::is_same_v<V, std::wstring>) bag->SetString(t, v.c_str());
          if constexpr (std::is_same_v<V, double>) bag->SetDouble(t, v);
          if constexpr (std::is_same_v<V, std::int32_t>) bag->SetInt(t, v);
          if constexpr (std::is_same_v<V, std::uint32_t>) bag->SetUInt(t, v);
          if constexpr (std::is_same_v<V, GUID>) bag->SetGuid(t, v);
        },
        value);
  }
  return bag;
}

void BM_BagClone(benchmark::State& state) {
  const auto bag = MakeBag(MakePlain());
  for (auto _ : state) {
    // The copy is released at the end of each pass, so the time covers destroying the clone as
    // well as making it. The map benchmark below does the same, which keeps the two comparable.
    ComPtr<ItqSysPropertyBag> copy;
    if (bag->Clone(copy.put()) != S_OK) state.SkipWithError("Clone failed");
    benchmark::DoNotOptimize(copy.get());
  }
  state.SetItemsProcessed(state.iterations() * kProperties);
}
BENCHMARK(BM_BagClone);

void BM_PlainMapCopy(benchmark::State& state) {
  const PlainBag plain = MakePlain();
  for (auto _ : state) {
    PlainBag copy = plain;
    benchmark::DoNotOptimize(copy);
  }
  state.SetItemsProcessed(state.iterations() * kProperties);
}
BENCHMARK(BM_PlainMapCopy);

}  // namespace

/*
 * Asks an expert object for its identity and its item names and converts the answers to UTF-8,
 * then formats an identity as JSON or as aligned text. The interface hands out BSTRs, and each is
 * placed in a holder before it is converted. Each HRESULT goes through Check with the name of its
 * step.
 */
#include "tools/qxhost/Commands.h"

#include <cstdio>

#include "hostapi/BStr.h"
#include "includes/hostkit/ComPtr.h"
#include "qx/util/Utf8.h"
#include "tools/qxhost/HostFailure.h"

namespace qxhost {

namespace {

std::string GuidText(const GUID& g) {
  // The braced form takes 38 characters and a NUL, 39 bytes in all.
  char text[40];
  std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1, g.Data2, g.Data3,
                g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
  return text;
}

// Takes the getter as a member pointer, so the three texts share one path for holding, checking
// and converting.
std::string TextOf(ItqSysExpert* expert, HRESULT (ItqSysExpertInfo::*get)(BSTR*), const char* step) {
  hostapi::BStrHolder text;
  Check((expert->*get)(text.put()), step);
  return qx::util::ToUtf8(text.get());
}

}  // namespace

ExpertIdentity QueryIdentity(ItqSysExpert* expert) {
  GUID id{};
  Check(expert->GetExpertId(&id), "GetExpertId");
  return ExpertIdentity{GuidText(id), TextOf(expert, &ItqSysExpertInfo::GetExpertName, "GetExpertName"),
                        TextOf(expert, &ItqSysExpertInfo::GetExpertVersion, "GetExpertVersion"),
                        TextOf(expert, &ItqSysExpertInfo::GetExpertProgrammaticName, "GetExpertProgrammaticName")};
}

std::vector<std::string> QueryItemNames(ItqSysExpert* expert) {
  std::vector<std::string> names;
  ComPtr<ItqSysEnumStringList> list;
  // S_FALSE: there are no items and no enumerator.
  if (Check(expert->EnumerateItems(list.put()), "EnumerateItems") == S_FALSE || !list) return names;
  // Asks for one name at a time until a call brings none or returns something other than S_OK.
  for (;;) {
    BSTR name = nullptr;
    ULONG fetched = 0;
    const HRESULT hr = Check(list->Next(1, &name, &fetched), "ItqSysEnumStringList::Next");
    // Takes the string before either way out of the round, so both branches below leave it to the
    // holder.
    hostapi::BStrHolder held(name);
    if (fetched == 0 || hr != S_OK) {
      // A last name may arrive together with S_FALSE; it is kept before the loop ends.
      if (fetched == 1) names.push_back(qx::util::ToUtf8(held.get()));
      break;
    }
    names.push_back(qx::util::ToUtf8(held.get()));
  }
  return names;
}

nlohmann::json ToJson(const ExpertIdentity& identity) {
  return {{"id", identity.id},
          {"name", identity.name},
          {"version", identity.version},
          {"programmatic_name", identity.programmaticName}};
}

std::string ToText(const ExpertIdentity& identity) {
  return "id:                " + identity.id + "\nname:              " + identity.name +
         "\nversion:           " + identity.version + "\nprogrammatic name: " + identity.programmaticName + "\n";
}

}  // namespace qxhost

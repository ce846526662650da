#include "tools/qxhost/properties/ControllerFacts.h"

#include "includes/hostkit/ComPtr.h"
#include "qx/util/Utf8.h"
#include "tools/qxhost/output/HostFailure.h"
#include "tools/qxhost/properties/PropertyReader.h"
#include "tools/qxhost/properties/PropertyTags.h"

namespace qxhost {

namespace {

std::string TextOf(const Property& property) {
  return property.value.is_string() ? property.value.get<std::string>() : property.text;
}

}  // namespace

ControllerFacts ReadControllerFacts(PluginSession& session, const std::string& item) {
  ComPtr<ItqSysPropertyBag4> bag;
  Check(session.Expert()->GetItemProperties(qx::util::ToWide(item).c_str(), bag.put()), "GetItemProperties");
  if (!bag) throw HostFailure(E_POINTER, qxtools::ExitCode::kRefused, "GetItemProperties gave no bag");
  ControllerFacts facts;
  facts.model = TextOf(ReadProperty(bag.get(), tag::kModel));
  facts.installedVersion = TextOf(ReadProperty(bag.get(), tag::kFirmwareVersion));
  if (bag->Exists(tag::kFilePattern) == S_OK) facts.filePattern = TextOf(ReadProperty(bag.get(), tag::kFilePattern));
  return facts;
}

}  // namespace qxhost

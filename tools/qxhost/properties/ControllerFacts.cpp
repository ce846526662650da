#include "tools/qxhost/properties/ControllerFacts.h"

#include "includes/hostkit/ComPtr.h"
#include "includes/hostkit/propbag/SystemAPIPropertyBagAccessor.h"
#include "qx/util/Utf8.h"
#include "tools/qxhost/output/HostFailure.h"
#include "tools/qxhost/properties/PropertyReader.h"

namespace qxhost {

using System = hostkit::SystemAPIPropertyBagAccessor;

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
  facts.model = TextOf(ReadProperty(bag.get(), System::kModelName.base));
  facts.installedVersion = TextOf(ReadProperty(bag.get(), System::kFirmwareVersion.base));
  if (bag->Exists(System::kFirmwareFilePattern.base) == S_OK)
    facts.filePattern = TextOf(ReadProperty(bag.get(), System::kFirmwareFilePattern.base));
  return facts;
}

}  // namespace qxhost

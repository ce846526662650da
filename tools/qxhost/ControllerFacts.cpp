/*
 * Gathers an item's model, installed version and accepted file pattern by opening one property bag
 * and reading a fixed tag for each.
 */
#include "tools/qxhost/ControllerFacts.h"

#include "includes/hostkit/ComPtr.h"
#include "qx/util/Utf8.h"
#include "tools/qxhost/HostFailure.h"
#include "tools/qxhost/PropertyReader.h"

namespace qxhost {

namespace {

constexpr std::uint32_t kModelNameTag = 0x01006000;
constexpr std::uint32_t kFirmwareVersionTag = 0x0102F000;
constexpr std::uint32_t kFilePatternTag = 0x0104B000;

// A string value is taken raw; any other kind falls back to the property's text form.
std::string TextOf(const Property& property) {
  return property.value.is_string() ? property.value.get<std::string>() : property.text;
}

}  // namespace

ControllerFacts ReadControllerFacts(PluginSession& session, const std::string& item) {
  ComPtr<ItqSysPropertyBag4> bag;
  Check(session.Expert()->GetItemProperties(qx::util::ToWide(item).c_str(), bag.put()), "GetItemProperties");
  // Check lets success codes through, so a success without a bag must be caught before it is used.
  if (!bag) throw HostFailure(E_POINTER, ExitCode::kRefused, "GetItemProperties gave no bag");
  ControllerFacts facts;
  facts.model = TextOf(ReadProperty(bag.get(), kModelNameTag));
  facts.installedVersion = TextOf(ReadProperty(bag.get(), kFirmwareVersionTag));
  // Compared with S_OK because S_FALSE also counts as success. Without the tag, filePattern keeps
  // its default.
  if (bag->Exists(kFilePatternTag) == S_OK) facts.filePattern = TextOf(ReadProperty(bag.get(), kFilePatternTag));
  return facts;
}

}  // namespace qxhost

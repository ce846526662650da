// qxhost props [ITEM] [--tag TAG ...] [--all]: the item's properties as a table.
#include <algorithm>
#include <cstdint>

#include "includes/hostkit/CQXComObject.h"
#include "includes/hostkit/propbag/SystemAPIPropertyBagAccessor.h"
#include "qx/util/Utf8.h"
#include "tools/qxhost/commands/Command.h"
#include "tools/qxhost/output/HostFailure.h"
#include "tools/qxhost/output/TextFormat.h"
#include "tools/qxhost/properties/PropertyReader.h"
#include "tools/qxhost/properties/PropertyTable.h"
#include "tools/qxhost/session/ItemChoice.h"
#include "tools/qxhost/session/PropertyBagCollector.h"

namespace qxhost {

using System = hostkit::SystemAPIPropertyBagAccessor;

namespace {

// A requested tag matches itself and, when it is a list base, the list's elements.
bool Matches(std::uint32_t requested, std::uint32_t tag) {
  // A request for a list base, whose index is 0, also matches each tag with that base. A request
  // for one element has an index other than 0 and matches that element alone.
  return tag == requested || (TagIndex(requested) == 0 && TagBase(tag) == requested);
}

// Takes the first item name property that holds a string. A bag without one gives an empty name,
// and RunAll still lists it.
std::string ItemNameOf(const std::vector<Property>& properties) {
  for (const Property& p : properties) {
    if (p.tag == System::kItemName.base && p.value.is_string()) return p.value.get<std::string>();
  }
  return {};
}

class PropsCommand final : public Command {
 public:
  const char* Name() const override { return "props"; }
  const char* Description() const override { return "the item's properties: tag, name, type, value"; }

  void Configure(CLI::App& command) override {
    command.add_option("ITEM", item_, "item name (default: the only item)");
    CLI::Option* tags =
        command.add_option("--tag", tags_, "only these tags (hex 0x... or decimal; a list base shows its elements)");
    CLI::Option* all = command.add_flag("--all", all_, "every item's properties, collected in one call");
    // Excluding both makes the parser reject --all with a tag or an item, so RunAll can ignore
    // item_ and tags_ without dropping something the user asked for.
    all->excludes(tags);
    all->excludes("ITEM");
  }

  qxtools::ExitCode Run(PluginSession& session, const Output& output) override {
    // This branch must come before ChooseItem, since --all is about every item and needs no single
    // one picked.
    if (all_) return RunAll(session, output);
    const std::string item = ChooseItem(session.Expert(), item_);
    output.Know("item", item);
    const std::wstring wideItem = qx::util::ToWide(item);
    ComPtr<ItqSysPropertyBag4> bag;
    std::vector<Property> properties;
    std::vector<std::uint32_t> missing;
    if (tags_.empty()) {
      Check(session.Expert()->GetItemProperties(wideItem.c_str(), bag.put()), "GetItemProperties");
      // A call can report success and still leave the bag empty. Reading it would then go through
      // a null pointer, so this is raised as a failure of its own.
      if (!bag) throw HostFailure(E_POINTER, qxtools::ExitCode::kRefused, "GetItemProperties gave no bag");
      properties = ReadAllProperties(bag.get());
    } else {
      // The bag comes back also when every tag is missing; the holder releases it then.
      Check(session.Expert()->GetItemPropertiesForTags(wideItem.c_str(), static_cast<ULONG>(tags_.size()), tags_.data(),
                                                       0, bag.put()),
            "GetItemPropertiesForTags");
      if (!bag) throw HostFailure(E_POINTER, qxtools::ExitCode::kRefused, "GetItemPropertiesForTags gave no bag");
      const std::vector<Property> all = ReadAllProperties(bag.get());
      // The returned bag is filtered by request, which also shows which requests matched nothing.
      // A tag that was not asked for is left out even if the bag contains it.
      for (std::uint32_t requested : tags_) {
        bool found = false;
        for (const Property& p : all) {
          if (!Matches(requested, p.tag)) continue;
          found = true;
          // Overlapping requests can match one property twice, for example a list base together
          // with one of its elements. It is added once but counts as found for both, so neither is
          // reported missing.
          if (std::none_of(properties.begin(), properties.end(), [&](const Property& q) { return q.tag == p.tag; })) {
            properties.push_back(p);
          }
        }
        if (!found) missing.push_back(requested);
      }
      // The properties were collected in the order of the requests; sorting by tag makes the table
      // the same whatever order the --tag options came in.
      std::sort(properties.begin(), properties.end(),
                [](const Property& a, const Property& b) { return a.tag < b.tag; });
    }

    const std::vector<PropertyGroup> groups = GroupProperties(properties);
    nlohmann::json body = Output::Envelope(Name());
    body["item"] = item;
    body["properties"] = PropertyTableJson(groups);
    std::string text = "item: " + item + "\n" + PropertyTableText(groups);
    // The missing list belongs to --tag only. It is present even when empty, so a script can tell
    // that each requested tag was found.
    if (!tags_.empty()) {
      nlohmann::json absent = nlohmann::json::array();
      for (std::uint32_t tag : missing) {
        absent.push_back(HexTag(tag));
        text += "not present: " + HexTag(tag) + "\n";
      }
      body["missing"] = std::move(absent);
    }
    output.Result(body, text);
    return qxtools::ExitCode::kOk;
  }

 private:
  qxtools::ExitCode RunAll(PluginSession& session, const Output& output) {
    CQXComObject<PropertyBagCollector>* created = nullptr;
    Check(CQXComObject<PropertyBagCollector>::CreateInstance(&created), "creating the bag collector");
    // The new object is put in a holder before the next call, so a failure there does not leave it
    // without an owner.
    const ComPtr<PropertyBagCollector> collector = ComPtr<PropertyBagCollector>::Share(created);
    Check(session.Expert()->GetAllItemProperties(collector.get()), "GetAllItemProperties");

    nlohmann::json items = nlohmann::json::array();
    std::string text;
    // The collector keeps the bags from the single call, and each is read and grouped like a
    // single item's.
    for (const ComPtr<ItqSysPropertyBag4>& bag : collector->Bags()) {
      const std::vector<Property> properties = ReadAllProperties(bag.get());
      const std::vector<PropertyGroup> groups = GroupProperties(properties);
      const std::string name = ItemNameOf(properties);
      items.push_back({{"item", name}, {"properties", PropertyTableJson(groups)}});
      // A blank line goes between items but not before the first, which is recognised by the text
      // still being empty.
      text += (text.empty() ? "" : "\n") + std::string("item: ") + name + "\n" + PropertyTableText(groups);
    }
    // The items are counted only after the call has succeeded, so this means that the expert
    // handed over no bags.
    if (items.empty()) ThrowNoItems();
    nlohmann::json body = Output::Envelope(Name());
    body["items"] = std::move(items);
    output.Result(body, text);
    return qxtools::ExitCode::kOk;
  }

  std::string item_;
  // Bound to --tag; an empty list selects the call that fetches all of the item's properties.
  std::vector<std::uint32_t> tags_;
  bool all_ = false;
};

}  // namespace

std::unique_ptr<Command> MakePropsCommand() { return std::make_unique<PropsCommand>(); }

}  // namespace qxhost

/*
 * Turns each item's property bag into metric samples labelled with the item's name.
 * AddControllerMetrics gets the item names from the plug-in and calls AddItem for each one.
 * AddItem reads the whole bag once and looks values up by tag through ItemValues, which reports an
 * absent property as no value, an empty text or a count of 0 instead of throwing. Samples and the
 * list of unavailable readings are gathered in local objects and handed to the caller together at
 * the end.
 */
#include "tools/qxhost/metrics/MetricsController.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>

#include "includes/hostkit/propbag/ControllerPropertyBagAccessor.h"
#include "includes/hostkit/propbag/SystemAPIPropertyBagAccessor.h"
#include "qx/util/Utf8.h"
#include "tools/qxhost/metrics/MetricsReadings.h"
#include "tools/qxhost/metrics/MetricsUpdateState.h"
#include "tools/qxhost/output/HostFailure.h"
#include "tools/qxhost/properties/PropertyReader.h"
#include "tools/qxhost/session/ItemChoice.h"
#include "tools/qxhost/records/RebootPending.h"
#include "tools/qxhost/records/UpdateLock.h"

namespace qxhost {

using Controller = hostkit::ControllerPropertyBagAccessor;
using System = hostkit::SystemAPIPropertyBagAccessor;

namespace {

// A list holds at most this many elements.
constexpr std::int64_t kMaxListElements = 4095;
// The controller counts its storage totals in KiB.
constexpr double kBytesPerKiB = 1024.0;

// One item's bag, looked up by tag.
class ItemValues {
 public:
  // Stores pointers into the caller's vector, which must outlive this object and must not be
  // resized meanwhile. If a tag occurs twice, the later property wins.
  explicit ItemValues(const std::vector<Property>& properties) {
    for (const Property& p : properties) byTag_[p.tag] = &p;
  }

  std::optional<std::string> Text(std::uint32_t tag) const {
    const Property* p = Find(tag);
    if (p == nullptr || !p->value.is_string()) return std::nullopt;
    return p->value.get<std::string>();
  }
  std::string TextOr(std::uint32_t tag, const std::string& otherwise = "") const {
    return Text(tag).value_or(otherwise);
  }

  // Numbers of any type; a double the reader could not put in JSON by its text.
  std::optional<double> Number(std::uint32_t tag) const {
    const Property* p = Find(tag);
    if (p == nullptr) return std::nullopt;
    if (p->value.is_number()) return p->value.get<double>();
    // Text counts as a number only for a property of double type; a string property holding "5"
    // gives no value.
    if (p->type != kPropTypeDouble || !p->value.is_string()) return std::nullopt;
    const std::string text = p->value.get<std::string>();
    if (text == "Infinity") return std::numeric_limits<double>::infinity();
    if (text == "-Infinity") return -std::numeric_limits<double>::infinity();
    // Any other text on a double is taken as NaN, so the result is still a value and not an absent
    // one.
    return std::numeric_limits<double>::quiet_NaN();
  }

  // The count under `tag`, within what a list can hold; 0 when absent.
  std::int64_t Count(std::uint32_t tag) const {
    const std::optional<double> n = Number(tag);
    // Written as !(n > 0) so that NaN is caught along with zero and negative numbers; converting
    // NaN to an integer would be undefined.
    if (!n || !(*n > 0)) return 0;
    // A fraction is cut off and the list limit applied: 2.9 gives 2, and 5000 gives 4095.
    return std::min<std::int64_t>(static_cast<std::int64_t>(*n), kMaxListElements);
  }

 private:
  const Property* Find(std::uint32_t tag) const {
    const auto found = byTag_.find(tag);
    return found == byTag_.end() ? nullptr : found->second;
  }

  std::map<std::uint32_t, const Property*> byTag_;
};

void AddItem(PluginSession& session, const std::string& item, MetricsExposition& out,
             std::vector<std::string>& gaps) {
  ComPtr<ItqSysPropertyBag4> bag;
  Check(session.Expert()->GetItemProperties(qx::util::ToWide(item).c_str(), bag.put()), "GetItemProperties");
  if (!bag) throw HostFailure(E_POINTER, qxtools::ExitCode::kRefused, "GetItemProperties gave no bag");
  const std::vector<Property> properties = ReadAllProperties(bag.get());
  // Points into properties, which is declared first and therefore destroyed after it.
  const ItemValues values(properties);

  // The value is a constant 1 and the information is in the labels. A missing text becomes an
  // empty label, so the set of labels stays the same for each controller.
  out.Add("qxcntsae_controller_info",
          "The controller's identity: maker, model, serial number, installed firmware and hardware revision.", 1,
          {{"item", item},
           {"manufacturer", values.TextOr(System::kManufacturerName.base)},
           {"model", values.TextOr(System::kModelName.base)},
           {"serial_number", values.TextOr(System::kSerialNumber.base)},
           {"firmware_version", values.TextOr(System::kFirmwareVersion.base)},
           {"hardware_revision", values.TextOr(System::kHardwareRevision.base)}});
  // Without this text there is no module to describe: both module metrics are left out and no gap
  // is noted.
  if (const std::optional<std::string> module = values.Text(Controller::kOptionalTextA.base)) {
    out.Add(
        "qxcntsae_expansion_module_info", "The controller's expansion module and its firmware.", 1,
        {{"item", item}, {"module", *module}, {"firmware_version", values.TextOr(Controller::kOptionalTextB.base)}});
    // The controller gives the channel count as decimal text.
    const std::string channels = values.TextOr(Controller::kOptionalNumberText.base);
    // Up to ten digits and nothing else, so stod cannot throw: "16" gives 16, while "16 ch" gives
    // no sample. The empty text needs its own test because all_of is true for an empty range.
    if (!channels.empty() && channels.size() <= 10 &&
        std::all_of(channels.begin(), channels.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      out.Add("qxcntsae_expansion_module_channels", "Channels of the controller's expansion module.",
              std::stod(channels), {{"item", item}});
    }
  }
  if (const std::optional<double> state = values.Number(Controller::kControllerState.base)) {
    out.Add("qxcntsae_controller_state", "The controller's own state number, as it reports it.", *state,
            {{"item", item}});
  } else {
    // A missing state is reported as unavailable and entered in gaps, so it can be told apart from
    // a state whose number is 0.
    AddUnavailable({{"item", item}}, "controller_state", out, gaps);
  }

  // The controller lists no sensor when its temperature cannot be read.
  const std::int64_t sensors = values.Count(System::kSensorCount.base);
  if (sensors == 0) AddUnavailable({{"item", item}}, "temperature_sensors", out, gaps);
  for (std::int64_t i = 0; i < sensors; ++i) {
    const auto index = static_cast<std::uint32_t>(i);
    // Properties of one sensor share an index: the sensor at index 2 is found at each base tag
    // plus 2. Reading and state are passed on as optionals, so a missing one is still visible to
    // AddSensor.
    const MetricLabels labels = {{"item", item}, {"sensor", values.TextOr(System::kSensorName.base + index)}};
    AddSensor(labels, values.Number(System::kSensorReading.base + index),
              values.Number(System::kSensorState.base + index), out, gaps);
  }

  // Unlike the sensors, a count of 0 here adds neither samples nor a gap.
  const std::int64_t records = values.Count(Controller::kRecordCount.base);
  for (std::int64_t i = 0; i < records; ++i) {
    const auto index = static_cast<std::uint32_t>(i);
    // This text labels both the info sample and the size sample, which lets the two be joined.
    const std::string device = values.TextOr(Controller::kRecordText1.base + index);
    out.Add("qxcntsae_storage_info", "One storage device of the controller: its name, type and model.", 1,
            {{"item", item},
             {"device", device},
             {"name", values.TextOr(Controller::kRecordText3.base + index)},
             {"type", values.TextOr(Controller::kRecordText2.base + index)},
             {"model", values.TextOr(Controller::kRecordText4.base + index)}});
    // The plug-in already publishes the device sizes in bytes.
    if (const std::optional<double> size = values.Number(Controller::kRecordSize.base + index)) {
      out.Add("qxcntsae_storage_device_size_bytes", "The size of one storage device of the controller.", *size,
              {{"item", item}, {"device", device}});
    }
  }
  const struct {
    std::uint32_t tag;
    const char* name;
    const char* help;
  } totals[] = {
      {Controller::kRecordTotal.base, "qxcntsae_storage_capacity_bytes",
       "The controller's storage, all devices together."},
      {Controller::kRecordUsed.base, "qxcntsae_storage_used_bytes", "The controller's storage in use."},
      {Controller::kRecordFree.base, "qxcntsae_storage_free_bytes", "The controller's storage free."},
  };
  for (const auto& total : totals) {
    // Each total stands alone: an absent one is left out instead of being published as 0. A value
    // of 1000 KiB is published as 1024000 bytes.
    if (const std::optional<double> kib = values.Number(total.tag)) {
      out.Add(total.name, total.help, *kib * kBytesPerKiB, {{"item", item}});
    }
  }

  if (session.HasFirmware()) {
    out.Add("qxcntsae_update_state",
            "The machine's firmware update state, from qxhost's update lock and pending reboot: 2 idle, -1 token "
            "issued, -3 examining, -2 running, 4 reboot required, 5 failed, 0 unknown.",
            MachineUpdateState(item, ReadUpdateLock(), ReadRebootPending().has_value()), {{"item", item}});
  }
}

}  // namespace

bool AddControllerMetrics(PluginSession& session, MetricsExposition& exposition, std::vector<std::string>& gaps) {
  const std::vector<std::string> items = QueryItemNames(session.Expert());
  // If the second of two items throws, the samples already read from the first vanish with these
  // locals, and the caller's exposition and gaps stay as they were.
  MetricsExposition read;
  std::vector<std::string> found;
  for (const std::string& item : items) AddItem(session, item, read, found);
  exposition.Append(read);
  gaps.insert(gaps.end(), found.begin(), found.end());
  // False means that the plug-in reported no items; a failed read leaves by exception instead.
  return !items.empty();
}

}  // namespace qxhost

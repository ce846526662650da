// The controller item's property publication: sensors and controller state on
// every refresh, the static properties once.
#include <boost/lexical_cast.hpp>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "includes/hostkit/HResultExceptions.h"
#include "includes/hostkit/propbag/PropertyBagLock.h"
#include "includes/qxcntdrv/CntDrvApi.h"
#include "source/ControllerAttributes.h"
#include "source/ControllerRaiseSite.h"
#include "source/ControllerSensors.h"
#include "source/cControllerDevice.h"
#include "status/QxErrException.h"
#include "status/StatusNames.h"

namespace nQxControllerSysApiExpert_16_2 {
namespace {

using System = hostkit::SystemAPIPropertyBagAccessor;
using Controller = hostkit::ControllerPropertyBagAccessor;

constexpr const char* kManufacturerName = "Qxonic";
constexpr const char* kFirmwareFilePattern = "*.bin";
constexpr const char* kNotApplicable = "Not Applicable";
// The fixed GUID published as element 0 of tag 0x01022000.
constexpr GUID kTag01022000Value = hostapi::ParseGuid("62D12178-F446-44B6-8100-2EC8A1E93861");
constexpr std::uint32_t kTag0103A000Values[] = {4};
// Every list element needs its own tag; more records than that cannot be published.
constexpr std::uint32_t kMaxRecords = hostkit::kMaxListIndex + 1;

// A sensor as it will be published, held back until every sensor has been read. PublishSensors
// fills value2 and value3 with NaN, as the driver is asked only for a reading and a status.
struct tSensorRecord {
  const char* name;
  double reading;
  double value2;
  double value3;
  std::int32_t state;
};

// One element of the controller's record list. The texts are named after the
// driver attributes they come from (text1 0x1000CC00 + i, text2 0x1000CD00 + i,
// text3 0x1000CF00 + i, text4 0x1000CE00 + i); the controller gives them no meaning
// of their own, and they are published in the order text3, text1, text2, text4.
struct tRecord {
  std::string text3;
  std::string text1;
  std::string text2;
  std::string text4;
  double size;  // the driver's number times 1024
};

// Maps the driver's status to the published state: 1 becomes 0 and 2 becomes 3. Any other number,
// such as 0 or 7, becomes -1 and is not treated as an error.
std::int32_t SensorState(std::uint32_t status) {
  switch (status) {
    case 1:
      return 0;
    case 2:
      return 3;
    default:
      return -1;
  }
}

// Guards the reads that go through the driver's unsigned 32-bit getter: an attribute of another
// kind raises before it is read.
void RequireUInt32Kind(std::uint32_t attr) {
  if (qxcntdrv::AttributeKind(attr) != qxcntdrv::kKindUnsigned)
    qxerr::ThrowStatus(nOSKITS100::tStatus::kFeatureUnsupported, DeviceSiteAt(qxline::device::kSensorNotUnsigned),
                       qxstatus::kFeatureUnsupportedName);
}

}  // namespace

std::string cControllerDevice::ReadText(std::uint32_t attr) {
  std::string value;
  driver_->getAttributeUTF8(attr, value);
  return value;
}

std::uint32_t cControllerDevice::ReadU32(std::uint32_t attr) {
  std::uint32_t value = 0;
  driver_->getAttributeU32(attr, value);
  return value;
}

// For attributes that have to answer: whichever status the driver raised, the caller sees a
// software fault. Exceptions of other types pass through unchanged.
std::uint32_t cControllerDevice::ReadU32OrSoftwareFault(std::uint32_t attr) {
  try {
    return ReadU32(attr);
  } catch (const qxerr::Exception&) {
    qxerr::ThrowStatus(nOSKITS100::tStatus::kSoftwareFault, DeviceSiteAt(qxline::device::kSensorReadFailed),
                       qxstatus::kSoftwareFaultName);
  }
}

// Works in two passes. The first finds out which sensors answer at all, the second reads value and
// status of those. Publishing starts only after both, so a failed read leaves the previously
// published sensors as they were.
void cControllerDevice::PublishSensors() {
  std::vector<const tSensorDescriptor*> candidates;
  for (const tSensorDescriptor& sensor : kControllerSensors) {
    // Kept outside the try block on purpose of effect: a descriptor of the wrong kind ends the
    // whole publication, whereas a failed read only drops that sensor.
    RequireUInt32Kind(sensor.valueAttribute);
    try {
      (void)ReadU32(sensor.valueAttribute);
    } catch (const qxerr::Exception&) {
      continue;  // a sensor the controller does not answer is left out
    }
    candidates.push_back(&sensor);
  }

  std::vector<tSensorRecord> records;
  for (const tSensorDescriptor* sensor : candidates) {
    RequireUInt32Kind(sensor->valueAttribute);
    // The value is read afresh, not carried over from the first pass. A sensor that answered there
    // and fails now raises a software fault instead of being left out.
    const std::uint32_t value = ReadU32OrSoftwareFault(sensor->valueAttribute);
    RequireUInt32Kind(sensor->statusAttribute);
    const std::uint32_t status = ReadU32OrSoftwareFault(sensor->statusAttribute);
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    // An unsigned 32-bit value fits a double exactly, so the reading loses no precision.
    records.push_back({sensor->name, static_cast<double>(value), kNaN, kNaN, SensorState(status)});
  }

  // One hold for the whole list: a clone taken meanwhile sees all of it or none,
  // and each write does not queue again behind other threads' clones.
  const hostkit::PropertyBagLock batch(accessor_.Bag());
  // The driver reads are finished by now, so the bag is not held while waiting for the controller.
  // With no sensors left, a count of 0 is published and no elements.
  accessor_.Set(System::kSensorCount, static_cast<std::int32_t>(records.size()));
  for (std::uint32_t i = 0; i < records.size(); ++i) {
    const tSensorRecord& record = records[i];
    accessor_.Set(System::kSensorName, std::string(record.name), i);
    accessor_.Set(System::kSensorReading, record.reading, i);
    accessor_.Set(System::kSensorValue2, record.value2, i);
    accessor_.Set(System::kSensorValue3, record.value3, i);
    accessor_.Set(System::kSensorState, record.state, i);
  }
}

void cControllerDevice::PublishControllerState() {
  // The read comes before the write, so when it fails the software fault leaves the earlier state
  // in place.
  accessor_.Set(Controller::kControllerState, ReadU32OrSoftwareFault(attribute::kControllerState));
}

// Sets the fixed values first and then those read from the driver. A failed read raises at that
// point: what was set before it stays in the bag, and the later properties are not reached.
void cControllerDevice::PublishStaticProperties() {
  accessor_.Set(System::kTag01001000, true);
  accessor_.Set(System::kManufacturerName, std::string(kManufacturerName));
  accessor_.Set(System::kTag01003000, 0u);
  accessor_.Set(System::kTag01005000, 0u);
  accessor_.Set(System::kTag01008000, true);
  accessor_.Set(System::kTag0101C000, 1);
  accessor_.Set(System::kItemName, name_, 0);
  accessor_.Set(System::kTag01086000, 1u);
  accessor_.Set(System::kTag01037000, 0x00150005u);
  accessor_.Set(System::kTag01024000, 1);
  accessor_.Set(System::kTag0102A000, -500);
  accessor_.Set(System::kTag01022000, kTag01022000Value, 0);
  accessor_.Set(System::kTag01002000, 0u);
  accessor_.Set(System::kTag01038000, true);
  // Count and elements both come from the array, so a value added there is published without
  // changing this code.
  accessor_.Set(System::kTag01039000, static_cast<std::int32_t>(std::size(kTag0103A000Values)));
  for (std::uint32_t i = 0; i < std::size(kTag0103A000Values); ++i)
    accessor_.Set(System::kTag0103A000, kTag0103A000Values[i], i);
  accessor_.Set(System::kTag0103C000, std::string());
  accessor_.Set(System::kTag0103D000, std::string());
  accessor_.Set(System::kSerialNumber, ReadText(attribute::kSerialNumber));
  accessor_.Set(System::kHardwareRevision, ReadText(attribute::kHardwareRevision));
  accessor_.Set(System::kFirmwareVersion, ReadText(attribute::kFirmwareVersion));
  PublishFirmwareFileGroup();
  accessor_.Set(System::kModelName, ReadText(attribute::kModelName));
  PublishOptionalTrio();
  PublishRecords();
}

void cControllerDevice::PublishFirmwareFileGroup() {
  // Any nonzero number counts as supported. On zero only the false flag is set, and neither the
  // pattern nor the further count is written.
  if (ReadU32(attribute::kFirmwareFilesSupported) == 0) {
    accessor_.Set(System::kFirmwareFileSupported, false);
    return;
  }
  accessor_.Set(System::kFirmwareFileSupported, true);
  accessor_.Set(System::kFirmwareFilePattern, std::string(kFirmwareFilePattern));
  // The controller names no further patterns: the count only.
  accessor_.Set(System::kFurtherFilePatternCount, 0);
}

// Publishes two texts and a number together or not at all. All three are read before the decision,
// so a failed read of the number raises even when the texts would have ruled the group out.
void cControllerDevice::PublishOptionalTrio() {
  const std::string a = ReadText(attribute::kOptionalTextA);
  const std::string b = ReadText(attribute::kOptionalTextB);
  const std::uint32_t c = ReadU32(attribute::kOptionalNumber);
  // One unusable text is enough to drop the group. The match is exact, so "not applicable" in
  // lower case would be published.
  if (b == kNotApplicable || a == kNotApplicable || b.empty() || a.empty()) return;
  accessor_.Set(Controller::kOptionalTextA, a);
  accessor_.Set(Controller::kOptionalTextB, b);
  std::string number;
  try {
    // The number is published as decimal text, so 42 becomes "42".
    number = boost::lexical_cast<std::string>(c);
  } catch (const boost::bad_lexical_cast&) {
    throw hostkit::FailException(DeviceSiteAt(qxline::device::kOptionalNumberText));
  }
  accessor_.Set(Controller::kOptionalNumberText, number);
}

// Reads every record before writing the first, so a driver failure halfway through the list
// publishes none of it.
void cControllerDevice::PublishRecords() {
  const std::uint32_t count = ReadU32(attribute::kRecordCount);
  // Refused before reading: the elements past the last tag could never be written.
  if (count > kMaxRecords) throw hostkit::FailException(DeviceSiteAt(qxline::device::kTooManyRecords));

  std::vector<tRecord> records;
  records.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    tRecord record;
    // Each field has its own run of attribute ids, indexed by record: for i = 2 the first text
    // comes from 0x1000CC02 and the second from 0x1000CD02.
    record.text1 = ReadText(attribute::kRecordText1 + i);
    record.text2 = ReadText(attribute::kRecordText2 + i);
    record.text3 = ReadText(attribute::kRecordText3 + i);
    record.text4 = ReadText(attribute::kRecordText4 + i);
    // Converted before multiplying, because the product can exceed 32 bits: 4194304 times 1024 is
    // 4294967296, which would wrap to 0 in unsigned arithmetic.
    record.size = static_cast<double>(ReadU32(attribute::kRecordSize + i)) * 1024.0;
    records.push_back(std::move(record));
  }

  accessor_.Set(Controller::kRecordCount, static_cast<std::uint32_t>(records.size()));
  for (std::uint32_t i = 0; i < records.size(); ++i) {
    const tRecord& record = records[i];
    accessor_.Set(Controller::kRecordText3, record.text3, i);
    accessor_.Set(Controller::kRecordText1, record.text1, i);
    accessor_.Set(Controller::kRecordText2, record.text2, i);
    accessor_.Set(Controller::kRecordText4, record.text4, i);
    accessor_.Set(Controller::kRecordSize, record.size, i);
  }

  // Without records the three figures below are neither read nor published; the count of 0 is
  // already set. With records, a failed read here raises after the list itself has been written.
  if (count == 0) return;
  accessor_.Set(Controller::kRecordUsed, ReadU32(attribute::kRecordUsed));
  accessor_.Set(Controller::kRecordFree, ReadU32(attribute::kRecordFree));
  accessor_.Set(Controller::kRecordTotal, ReadU32(attribute::kRecordTotal));
}

}  // namespace nQxControllerSysApiExpert_16_2

// Test support for the firmware update of the controller item: images the
// simulated controller accepts, an item ready for an update, waiting for the
// update thread without sleeping, and child processes for the privilege and
// marker-file paths.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "hostapi/HostTypes.h"
#include "includes/hostkit/cache/Item.h"
#include "tests/expert/device/DeviceTestSupport.h"
#include "tests/firmware/FwImageBuilder.h"
#include "tests/firmware/update/FakeFirmwareImage.h"

namespace updatetest {

// The simulated controller reports this model and installed version.
constexpr const char* kControllerModel = "QX C-7200";
constexpr const char* kInstalledVersion = "21.8.0f158";
constexpr const char* kNewerVersion = "21.9.0f1";
constexpr const char* kPayload = "QXFW payload bytes";

// A firmware file for the simulated controller with a newer version.
fwtest::FwImageFields ControllerImageFields();
std::string ControllerImage(const fwtest::FwImageFields& fields = ControllerImageFields());

struct UpdateStatus {
  std::int32_t state = 0;
  std::uint32_t progress = 0;
  std::string text;
};
UpdateStatus StatusOf(hostkit::Item& item);

// Polls until the update thread has written its final state.
UpdateStatus AwaitFinalState(hostkit::Item& item);
// Polls a kind-2 begin until the item takes it: the finished update has then
// given back its token (and its action lock, which the service grants only
// once). Returns the new token.
std::string BeginAfterUpdate(hostkit::Item& item);

// The action-lock service's current holder; "" when nobody holds it.
std::string ActionLockHolder();

// Runs `body` in a forked child and returns what it returned (or what went wrong).
std::string RunInChild(const std::function<std::string()>& body);
// In a child: drops to an unprivileged user. "" on success, else the reason.
std::string DropPrivileges();
// In a child: a private mount namespace in which /etc/qxonic/share/config.cdf
// exists; `scratch` is an empty folder for the overlay's own files. "" on
// success, "skip: ..." when the machine offers no way to do it.
std::string EnterNamespaceWithMarker(const std::string& scratch);

class UpdateTest : public devicetest::DeviceTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // An item whose bag holds the model and the installed version.
  hostkit::Item& PublishedItem();
  // A kind-1 begin with ".bin" and the given image.
  static std::string Begin(hostkit::Item& item, FakeFirmwareImage& image);

  qxtest::TempDir latchFolder_;
  qxtest::TempDir scratch_;
};

}  // namespace updatetest

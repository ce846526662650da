// The worker that writes an accepted firmware image to the controller and
// records the outcome in the item's update state.
#pragma once

#include <cstdint>
#include <string>

#include "hostapi/IUnknown.h"
#include "includes/hostkit/BinaryImageHandle.h"
#include "source/cControllerDeviceThread.h"

namespace nQxControllerSysApiExpert_16_2 {

class cControllerDevice;

class cFirmwareUpdateThread : public cControllerDeviceThread {
 public:
  // Holds a reference to the image until destroyed. A null device raises
  // qxerr::Exception -52003.
  cFirmwareUpdateThread(IUnknown* image, std::uint32_t force, cControllerDevice* device);
  // Does not join: the item joins before it deletes the object.
  ~cFirmwareUpdateThread() override;

  // Runs to its end: the final state is 4 or 5, then the action lock and the
  // token are given back. Nothing escapes.
  void run() override;

 private:
  // False when the payload the header describes lies outside the image.
  bool WriteImage();
  void Finish(std::int32_t state, const std::string& message) noexcept;

  hostkit::BinaryImageHandle image_;
  std::uint32_t force_;
  cControllerDevice* device_;
};

}  // namespace nQxControllerSysApiExpert_16_2

// The worker that writes an accepted firmware image to the controller and
// records the outcome in its owner's update state.
#pragma once

#include <cstdint>
#include <string>

#include "hostapi/IUnknown.h"
#include "includes/cCntDrvWrapper_ex.h"
#include "includes/hostkit/BinaryImageHandle.h"
#include "source/features/firmware/cControllerDeviceThread.h"
#include "source/features/firmware/cFwFileParser.h"
#include "source/features/firmware/iFirmwareUpdateOwner.h"

namespace nQxControllerSysApiExpert_16_2 {

class cFirmwareUpdateThread : public cControllerDeviceThread {
 public:
  // Holds a reference to the image until destroyed, and its own copy of the
  // image's parsed header. The driver and the owner must outlive the thread:
  // the owner joins it before either goes.
  cFirmwareUpdateThread(IUnknown* image, const cFwFileParser& header, std::uint32_t force,
                        nQxCntDrvWrapper::cCntDrvWrapper_ex& driver, iFirmwareUpdateOwner& owner);
  // Does not join: the owner joins before it deletes the object.
  ~cFirmwareUpdateThread() override;

  // Runs to its end: the final state is 4 or 5, then the action lock and the
  // token are given back. Nothing escapes.
  void run() override;

 private:
  // False when the payload the header describes lies outside the image.
  bool WriteImage();
  void Finish(std::int32_t state, const std::string& message) noexcept;

  hostkit::BinaryImageHandle image_;
  const cFwFileParser header_;
  std::uint32_t force_;
  nQxCntDrvWrapper::cCntDrvWrapper_ex& driver_;
  iFirmwareUpdateOwner& owner_;
};

}  // namespace nQxControllerSysApiExpert_16_2

// The controller connection over the run-time bound driver library. Owns the
// library binding and the controller handle; takes no lock, so concurrent
// calls reach the driver as they come.
#pragma once

#include <cstdint>
#include <string>

#include "includes/cCntDrvDynLib.h"
#include "includes/iCntDrvWrapper_ex.h"

namespace nQxControllerSysApiExpert_16_2 {
namespace nQxCntDrvWrapper {

class cCntDrvWrapper_ex : public iCntDrvWrapper_ex {
 public:
  // Loads the driver; raises qxerr::Exception with the loader's detail when it
  // or one of its functions is missing, leaving no library open.
  cCntDrvWrapper_ex();
  cCntDrvWrapper_ex(const cCntDrvWrapper_ex&) = delete;
  cCntDrvWrapper_ex& operator=(const cCntDrvWrapper_ex&) = delete;
  ~cCntDrvWrapper_ex() override;

  std::int32_t openController() override;
  void closeController() noexcept override;
  bool isOpen() const override;
  void getAttributeUTF8(std::uint32_t attribute, std::string& value) override;
  std::int32_t getAttributeU32(std::uint32_t attribute, std::uint32_t& value) override;
  std::int32_t getAttributeI32(std::uint32_t attribute, std::int32_t& value) override;
  std::int32_t getAttributeDBL(std::uint32_t attribute, double& value) override;
  std::int32_t setAttributeUTF8(std::uint32_t attribute, const char* value) override;
  std::int32_t setAttributeU32(std::uint32_t attribute, std::uint32_t value) override;
  std::int32_t updateFirmware2(const void* payload, std::uint64_t byteCount, std::uint32_t force) override;
  std::int32_t performSelfTest(std::uint32_t value) override;

 private:
  // The record must outlive the library member's construction.
  explicit cCntDrvWrapper_ex(StatusRecord&& status);

  std::uint64_t controller_ = 0;
  cCntDrvDynLib library_;
};

}  // namespace nQxCntDrvWrapper
}  // namespace nQxControllerSysApiExpert_16_2

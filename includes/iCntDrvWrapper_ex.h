// One connection to the controller, as the controller classes see it. Every
// operation that returns a status returns only zero or more: a negative driver
// status is raised as qxerr::Exception.
#pragma once

#include <cstdint>
#include <string>

namespace nQxControllerSysApiExpert_16_2 {
namespace nQxCntDrvWrapper {

class iCntDrvWrapper_ex {
 public:
  virtual ~iCntDrvWrapper_ex() = default;

  virtual std::int32_t openController() = 0;
  virtual void closeController() noexcept = 0;
  virtual bool isOpen() const = 0;
  // Leaves value untouched when the driver answers the size query with success.
  virtual void getAttributeUTF8(std::uint32_t attribute, std::string& value) = 0;
  virtual std::int32_t getAttributeU32(std::uint32_t attribute, std::uint32_t& value) = 0;
  virtual std::int32_t getAttributeI32(std::uint32_t attribute, std::int32_t& value) = 0;
  virtual std::int32_t getAttributeDBL(std::uint32_t attribute, double& value) = 0;
  virtual std::int32_t setAttributeUTF8(std::uint32_t attribute, const char* value) = 0;
  virtual std::int32_t setAttributeU32(std::uint32_t attribute, std::uint32_t value) = 0;
  virtual std::int32_t updateFirmware2(const void* payload, std::uint64_t byteCount, std::uint32_t force) = 0;
  virtual std::int32_t performSelfTest(std::uint32_t value) = 0;

 protected:
  iCntDrvWrapper_ex() = default;
  iCntDrvWrapper_ex(const iCntDrvWrapper_ex&) = default;
  iCntDrvWrapper_ex& operator=(const iCntDrvWrapper_ex&) = default;
};

}  // namespace nQxCntDrvWrapper
}  // namespace nQxControllerSysApiExpert_16_2

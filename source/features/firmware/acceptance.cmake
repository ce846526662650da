# The firmware acceptance rules shared by the controller item and the file
# tools. Several folders include this file; it is read once.
include_guard(GLOBAL)
add_library(qxfwaccept STATIC
  ${CMAKE_SOURCE_DIR}/source/cControllerDeviceFirmwareAcceptance.cpp)
target_link_libraries(qxfwaccept PUBLIC qxfirmware hostkit_errors qxstatus qxutil PRIVATE qx_warnings)

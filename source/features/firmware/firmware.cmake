# The firmware file parser and its image routines; listed by file because
# both folders hold other pieces.
add_library(qxfirmware STATIC
  ${CMAKE_SOURCE_DIR}/includes/firmwareImageUtils.cpp
  ${CMAKE_SOURCE_DIR}/includes/crc32/Crc32Table.cpp
  ${CMAKE_SOURCE_DIR}/includes/crc32/Crc32Clmul.cpp
  ${CMAKE_SOURCE_DIR}/includes/crc32/Crc32Vclmul.cpp
  ${CMAKE_SOURCE_DIR}/includes/crc32/Crc32Dispatch.cpp
  ${CMAKE_SOURCE_DIR}/source/features/firmware/cFwFileParser.cpp
  ${CMAKE_SOURCE_DIR}/source/features/firmware/FirmwareVersion.cpp
  ${CMAKE_SOURCE_DIR}/source/features/firmware/HeaderNumber.cpp)
target_link_libraries(qxfirmware PUBLIC qxstatus oskit hostkit_errors qxutil PRIVATE qx_warnings)

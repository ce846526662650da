# The firmware file parser and its image routines; listed by file because
# both folders hold other pieces.
add_library(qxfirmware STATIC
  ${CMAKE_SOURCE_DIR}/includes/firmwareImageUtils.cpp
  ${CMAKE_SOURCE_DIR}/source/features/firmware/cFwFileParser.cpp)
target_link_libraries(qxfirmware PUBLIC qxstatus oskit hostkit_errors qxutil PRIVATE qx_warnings)

# File access shared by the host-side tools. Both tool folders include this file;
# it is read once.
include_guard(GLOBAL)
add_library(qxtoolfiles STATIC
  ${CMAKE_SOURCE_DIR}/tools/common/RegularFile.cpp
  ${CMAKE_SOURCE_DIR}/tools/common/SealedFileCopy.cpp)
target_link_libraries(qxtoolfiles PRIVATE qx_warnings)

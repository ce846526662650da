# The firmware update's platform pieces: identifier generator, image handle and
# the worker-thread base. Several folders include this file; it is read once.
include_guard(GLOBAL)
add_library(qxfwplatform STATIC
  ${CMAKE_SOURCE_DIR}/source/features/firmware/UpdateIdentifier.cpp
  ${CMAKE_SOURCE_DIR}/source/features/firmware/cControllerDeviceThread.cpp
  ${CMAKE_SOURCE_DIR}/includes/hostkit/BinaryImageHandle.cpp)
target_link_libraries(qxfwplatform PUBLIC oskit qxsettings hostkit_errors qxstatus qxutil Threads::Threads
  PRIVATE qx_warnings)

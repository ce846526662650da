# Our stand-in for the action-lock service: libSysLatch.so.5, linked by the
# plug-in at load time. Several folders include this file; it is read once.
include_guard(GLOBAL)
find_package(Threads REQUIRED)
set(SYSLATCH_SOURCE_DIR ${CMAKE_SOURCE_DIR}/simulations/syslatch)
add_library(syslatch SHARED
  ${SYSLATCH_SOURCE_DIR}/ActionLock.cpp
  ${SYSLATCH_SOURCE_DIR}/CurrentHolder.cpp
  ${SYSLATCH_SOURCE_DIR}/LatchFiles.cpp)
set_target_properties(syslatch PROPERTIES
  OUTPUT_NAME SysLatch
  VERSION 5.0.0
  SOVERSION 5
  # Beside the plug-in, never beside the simulated driver: linking the service must
  # not put the driver on anyone's search path.
  LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib
  CXX_VISIBILITY_PRESET hidden
  VISIBILITY_INLINES_HIDDEN ON
  LINK_DEPENDS ${SYSLATCH_SOURCE_DIR}/exports.map)
target_link_options(syslatch PRIVATE "-Wl,--version-script=${SYSLATCH_SOURCE_DIR}/exports.map" -Wl,-z,defs)
target_link_libraries(syslatch PRIVATE qxutil qx_warnings Threads::Threads)

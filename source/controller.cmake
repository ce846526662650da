# The controller classes: the item, its property publication, its firmware
# update and its factory.
find_package(Boost REQUIRED)
include(${CMAKE_SOURCE_DIR}/source/features/firmware/acceptance.cmake)
include(${CMAKE_SOURCE_DIR}/source/features/firmware/platform.cmake)
add_library(qxcontroller STATIC
  ${CMAKE_SOURCE_DIR}/source/cControllerDevice.cpp
  ${CMAKE_SOURCE_DIR}/source/cControllerDeviceProperties.cpp
  ${CMAKE_SOURCE_DIR}/source/cControllerDeviceFirmware.cpp
  ${CMAKE_SOURCE_DIR}/source/cControllerDeviceFactory.cpp
  ${CMAKE_SOURCE_DIR}/source/cControllerMutex.cpp
  ${CMAKE_SOURCE_DIR}/source/features/firmware/cFirmwareUpdateThread.cpp)
target_link_libraries(qxcontroller
  PUBLIC qxdriver hostkit_propbag hostkit_framework propertybag hostkit_errors qxstatus oskit qxutil Boost::headers
    qxfwaccept qxfwplatform
  # Linked at load time although no symbol is imported: the binding looks the
  # functions up in the library the loader linked.
  "-Wl,--push-state,--no-as-needed" syslatch "-Wl,--pop-state"
  PRIVATE qx_warnings)

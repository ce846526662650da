# The controller classes: the item, its property publication and its factory.
find_package(Boost REQUIRED)
add_library(qxcontroller STATIC
  ${CMAKE_SOURCE_DIR}/source/cControllerDevice.cpp
  ${CMAKE_SOURCE_DIR}/source/cControllerDeviceProperties.cpp
  ${CMAKE_SOURCE_DIR}/source/cControllerDeviceFactory.cpp)
target_link_libraries(qxcontroller
  PUBLIC qxdriver hostkit_propbag hostkit_framework propertybag hostkit_errors qxstatus oskit qxutil Boost::headers
  PRIVATE qx_warnings)

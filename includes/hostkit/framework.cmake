# The item framework: item cache and handles, task queues, notification handlers.
add_library(hostkit_framework STATIC
  ${CMAKE_CURRENT_LIST_DIR}/cache/ItemCache.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AutoTaskQueue.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AsyncAttributeUpdater.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AsyncNotificationHandler.cpp)
# The sink delivery needs the host's sink interface.
if(EXISTS ${CMAKE_SOURCE_DIR}/hostapi/ItqSysPlugPlayNotify.h)
  target_sources(hostkit_framework PRIVATE ${CMAKE_CURRENT_LIST_DIR}/SyncNotificationHandler.cpp)
endif()
target_link_libraries(hostkit_framework PUBLIC hostkit_com hostkit_errors qxutil qxstatus PRIVATE qx_warnings)

# The COM adapter over an expert and the boundary's failure mapping.
add_library(hostkit_adapter STATIC ${CMAKE_CURRENT_LIST_DIR}/HandleException.cpp)
target_link_libraries(hostkit_adapter PUBLIC hostkit_framework hostkit_errors hostkit_com qxutil qxstatus
  PRIVATE qx_warnings)

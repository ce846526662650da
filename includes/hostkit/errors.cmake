# The hostkit exception family; listed by file because the folder holds other pieces.
add_library(hostkit_errors STATIC
  ${CMAKE_CURRENT_SOURCE_DIR}/HResultException.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/ThrowIfFailed.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/TranslateStatus.cpp)
target_link_libraries(hostkit_errors PUBLIC qxstatus qxutil PRIVATE qx_warnings)

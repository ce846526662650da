# COM object model: refcount lock, object roots, interface maps, holders, enumerators.
add_library(hostkit_com STATIC
  ${CMAKE_CURRENT_LIST_DIR}/CQXMutex.cpp
  ${CMAKE_CURRENT_LIST_DIR}/QXInterfaceMap.cpp)
target_link_libraries(hostkit_com PUBLIC Threads::Threads PRIVATE qx_warnings)

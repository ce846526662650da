# Property-bag handle and the typed accessors over it.
add_library(hostkit_propbag STATIC
  ${CMAKE_CURRENT_LIST_DIR}/propbag/PropertyBagHandle.cpp)
target_link_libraries(hostkit_propbag PUBLIC propertybag hostkit_errors qxutil PRIVATE qx_warnings)

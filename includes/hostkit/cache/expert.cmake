# The framework's generic item-directed expert operations over an item cache.
add_library(hostkit_cacheexpert STATIC ${CMAKE_CURRENT_LIST_DIR}/ItemCacheExpert.cpp)
target_link_libraries(hostkit_cacheexpert PUBLIC hostkit_framework PRIVATE qx_warnings)

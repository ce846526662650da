# Shared build settings: warnings, sanitizers and the raise-site file names.

# Warnings as errors on our own code only; attach with target_link_libraries(t PRIVATE qx_warnings).
add_library(qx_warnings INTERFACE)
target_compile_options(qx_warnings INTERFACE -Wall -Wextra -Werror)

# __FILE__ becomes the project-relative path, which is what error payloads name.
add_compile_options(-fmacro-prefix-map=${CMAKE_SOURCE_DIR}/=)

if(QX_SANITIZE AND QX_TSAN)
  message(FATAL_ERROR "QX_SANITIZE and QX_TSAN cannot be combined")
endif()
if(QX_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
if(QX_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

# Links the action-lock service at load time although no symbol is imported: the
# binding looks its functions up in the library the loader linked. Only for what
# loads the item's code (the plug-in, and tests that link the item directly);
# the tools link the item's rules without it.
function(qx_link_lock_service target)
  target_link_libraries(${target} PRIVATE "-Wl,--push-state,--no-as-needed" syslatch "-Wl,--pop-state")
endfunction()

# qx_library(name DIR dir... LIBS lib...): a static, position-independent library
# made of every .cpp directly inside the given folders.
function(qx_library name)
  cmake_parse_arguments(QL "" "" "DIRS;LIBS" ${ARGN})
  set(srcs)
  foreach(d ${QL_DIRS})
    file(GLOB found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${d}/*.cpp)
    list(APPEND srcs ${found})
  endforeach()
  if(NOT srcs)
    message(FATAL_ERROR "${name}: no sources in ${QL_DIRS}")
  endif()
  add_library(${name} STATIC ${srcs})
  target_link_libraries(${name} PUBLIC ${QL_LIBS} PRIVATE qx_warnings)
endfunction()

# A test's own code needs no more than -O1, which builds in about half the time of
# -O2; the code under test keeps the build's level in its own libraries.
set(QX_TEST_CODE_OPTIONS $<$<NOT:$<CONFIG:Debug>>:-O1>)

# qx_test(name SOURCES ... LIBS ...): a GoogleTest executable registered with CTest.
function(qx_test name)
  cmake_parse_arguments(QT "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${QT_SOURCES})
  target_link_libraries(${name} PRIVATE ${QT_LIBS} GTest::gtest GTest::gmock GTest::gtest_main qx_warnings Threads::Threads)
  target_compile_options(${name} PRIVATE ${QX_TEST_CODE_OPTIONS})
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 120 PROPERTIES TIMEOUT 300)
endfunction()

# The ThreadSanitizer tree builds only the concurrency tests.
add_custom_target(concurrency_tests)

# Like qx_test, labelled so the ThreadSanitizer build runs it.
function(qx_concurrency_test name)
  cmake_parse_arguments(QT "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${QT_SOURCES})
  target_link_libraries(${name} PRIVATE ${QT_LIBS} GTest::gtest GTest::gmock GTest::gtest_main qx_warnings Threads::Threads)
  target_compile_options(${name} PRIVATE ${QX_TEST_CODE_OPTIONS})
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 120 PROPERTIES TIMEOUT 300 LABELS concurrency)
  add_dependencies(concurrency_tests ${name})
endfunction()

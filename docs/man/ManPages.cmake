# Manual pages, written by hand (docs/man/<tool>.1.in) with the version and the
# installed plug-in path filled in; the documented-commands test holds them to the
# tools' --help and exit codes.
find_program(QX_GZIP gzip REQUIRED)

# qx_man_page(tool): builds <build>/man/<tool>.1.gz and sets QX_MAN_PAGE_<tool> to it.
function(qx_man_page tool)
  set(page ${CMAKE_BINARY_DIR}/man/${tool}.1)
  set(VERSION ${PROJECT_VERSION})
  set(PLUGIN_PATH "${CMAKE_INSTALL_FULL_LIBDIR}/libqxcntsae.so.1")
  configure_file(${CMAKE_SOURCE_DIR}/docs/man/${tool}.1.in ${page} @ONLY)
  add_custom_command(OUTPUT ${page}.gz
    COMMAND ${QX_GZIP} -9nc ${page} > ${page}.gz
    DEPENDS ${page}
    COMMENT "Manual page ${tool}.1"
    VERBATIM)
  add_custom_target(${tool}_man ALL DEPENDS ${page}.gz)
  set(QX_MAN_PAGE_${tool} ${page}.gz PARENT_SCOPE)
endfunction()

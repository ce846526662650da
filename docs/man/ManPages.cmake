# Manual pages made from the tools' own --help, so the page and the tool cannot disagree.
find_program(QX_GZIP gzip REQUIRED)

# qx_man_page(tool): builds <build>/man/<tool>.1.gz and sets QX_MAN_PAGE_<tool> to it.
function(qx_man_page tool)
  set(page ${CMAKE_BINARY_DIR}/man/${tool}.1)
  # The help shows the build tree's default plug-in path; the page shows the installed one.
  set(from "$<TARGET_FILE_DIR:${tool}>/../lib/")
  set(to "${CMAKE_INSTALL_FULL_BINDIR}/${QX_PLUGIN_RELATIVE_TO_BIN}/")
  add_custom_command(OUTPUT ${page}.gz
    COMMAND ${CMAKE_COMMAND} -DTOOL=$<TARGET_FILE:${tool}> -DNAME=${tool} -DVERSION=${PROJECT_VERSION}
            -DFROM=${from} -DTO=${to} -DDOCDIR=${CMAKE_INSTALL_FULL_DATAROOTDIR}/doc/qxcntsae-tools
            -DOUTPUT=${page} -P ${CMAKE_SOURCE_DIR}/docs/man/HelpToMan.cmake
    COMMAND ${QX_GZIP} -9nf ${page}
    DEPENDS ${tool} ${CMAKE_SOURCE_DIR}/docs/man/HelpToMan.cmake
    COMMENT "Manual page ${tool}.1 from ${tool} --help"
    VERBATIM)
  add_custom_target(${tool}_man ALL DEPENDS ${page}.gz)
  set(QX_MAN_PAGE_${tool} ${page}.gz PARENT_SCOPE)
endfunction()

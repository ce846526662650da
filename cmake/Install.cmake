# Install layout (GNUInstallDirs) and the three install components:
#   qxcntsae   the plug-in alone, in the library folder
#   tools      qxhost and qxfw, their manual pages and the operator documentation, the
#              metrics service and timer and the alert rules for Prometheus
#   simulated  the stand-in driver and lock service, in a private folder off the loader's path

# Debian keeps libraries in the multiarch folder whatever the prefix (ld.so.conf
# lists /usr/local/lib/<triplet> as well), so packages and `cmake --install` agree.
if(NOT DEFINED CMAKE_INSTALL_LIBDIR AND CMAKE_LIBRARY_ARCHITECTURE AND EXISTS /etc/debian_version)
  set(CMAKE_INSTALL_LIBDIR "lib/${CMAKE_LIBRARY_ARCHITECTURE}" CACHE PATH "Object code libraries (LIBDIR)")
endif()
include(GNUInstallDirs)

# Never where the real driver belongs: a person opts in with LD_LIBRARY_PATH.
set(QX_INSTALL_SIMULATED_DIR "${CMAKE_INSTALL_LIBDIR}/qxcntsae/simulated")
set(QX_INSTALL_TOOLS_DOCDIR "${CMAKE_INSTALL_DATAROOTDIR}/doc/qxcntsae-tools")
set(QX_INSTALL_SIMULATED_DOCDIR "${CMAKE_INSTALL_DATAROOTDIR}/doc/qxcntsae-simulated-controller")

# qxhost's default plug-in path: the library folder seen from the bin folder.
file(RELATIVE_PATH QX_PLUGIN_RELATIVE_TO_BIN "/${CMAKE_INSTALL_BINDIR}" "/${CMAKE_INSTALL_LIBDIR}")
target_compile_definitions(qxhostsession PRIVATE "QXHOST_DEFAULT_PLUGIN_RELATIVE=\"${QX_PLUGIN_RELATIVE_TO_BIN}\"")

install(TARGETS qxcntsae LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT qxcntsae NAMELINK_SKIP)
install(TARGETS qxhost qxfw RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tools)
# The stand-ins for both closed parts, side by side in the private folder.
install(TARGETS qxcntdrv_sim syslatch LIBRARY DESTINATION ${QX_INSTALL_SIMULATED_DIR} COMPONENT simulated
  NAMELINK_SKIP)
install(FILES ${CMAKE_SOURCE_DIR}/simulations/qxcntdrv/README.md DESTINATION ${QX_INSTALL_SIMULATED_DOCDIR}
  RENAME README.driver.md COMPONENT simulated)
install(FILES ${CMAKE_SOURCE_DIR}/simulations/syslatch/README.md DESTINATION ${QX_INSTALL_SIMULATED_DOCDIR}
  RENAME README.lock-service.md COMPONENT simulated)
# The lock's group and its folders at boot, for updates by that group's members.
install(FILES ${CMAKE_SOURCE_DIR}/simulations/package/tmpfiles.conf DESTINATION lib/tmpfiles.d
  RENAME qxcntsae-simulated-controller.conf COMPONENT simulated)
install(FILES ${CMAKE_SOURCE_DIR}/simulations/package/sysusers.conf DESTINATION lib/sysusers.d
  RENAME qxcntsae-simulated-controller.conf COMPONENT simulated)

# The services name qxhost where this install puts it: the prefix is known only
# when installing (cpack installs below /usr, `cmake --install --prefix` elsewhere).
foreach(unit metrics verify)
  set(qx_service ${CMAKE_BINARY_DIR}/packaging/systemd/qxcntsae-${unit}.service)
  install(CODE "
    set(QX_QXHOST \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/qxhost\")
    configure_file(\"${CMAKE_SOURCE_DIR}/packaging/systemd/qxcntsae-${unit}.service.in\" \"${qx_service}\" @ONLY)
    file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/lib/systemd/system\" TYPE FILE FILES \"${qx_service}\")
    " COMPONENT tools)
endforeach()
# The folder of the keys an operator trusts to sign firmware files, shipped empty:
# /etc/qxhost/trusted-keys.d below /usr (a package), below the prefix otherwise.
set(qx_trusted_keys ${CMAKE_BINARY_DIR}/packaging/trusted-keys.d)
file(MAKE_DIRECTORY ${qx_trusted_keys})
install(CODE "
  set(qx_etc \"\${CMAKE_INSTALL_PREFIX}/etc\")
  if(CMAKE_INSTALL_PREFIX STREQUAL \"/usr\")
    set(qx_etc /etc)
  endif()
  file(INSTALL DESTINATION \"\${qx_etc}/qxhost\" TYPE DIRECTORY FILES \"${qx_trusted_keys}\"
    DIR_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  " COMPONENT tools)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/systemd/qxcntsae-metrics.timer DESTINATION lib/systemd/system
  COMPONENT tools)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/prometheus/qxcntsae-alerts.yml
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/qxcntsae-tools/prometheus COMPONENT tools)

include(${CMAKE_SOURCE_DIR}/docs/man/ManPages.cmake)
foreach(tool qxhost qxfw)
  qx_man_page(${tool})
  install(FILES ${QX_MAN_PAGE_${tool}} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT tools)
endforeach()
install(FILES ${CMAKE_SOURCE_DIR}/docs/operator-guide.md ${CMAKE_SOURCE_DIR}/docs/architecture.md
  DESTINATION ${QX_INSTALL_TOOLS_DOCDIR} COMPONENT tools)
install(FILES ${CMAKE_SOURCE_DIR}/docs/schemas/qxhost-2.schema.json ${CMAKE_SOURCE_DIR}/docs/schemas/qxfw-2.schema.json
  DESTINATION ${QX_INSTALL_TOOLS_DOCDIR}/schemas COMPONENT tools)

# Debian policy: each package's copyright file and its changelog, compressed as
# dpkg expects (gzip -9n, so the build is reproducible); the plug-in's lintian override.
set(QX_DEBIAN_PACKAGE_DOCS qxcntsae:qxcntsae tools:qxcntsae-tools simulated:qxcntsae-simulated-controller)
set(qx_changelog_gz ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
add_custom_command(OUTPUT ${qx_changelog_gz}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
  COMMAND gzip -9n -c ${CMAKE_SOURCE_DIR}/packaging/changelog > ${qx_changelog_gz}
  DEPENDS ${CMAKE_SOURCE_DIR}/packaging/changelog VERBATIM)
add_custom_target(qx_package_changelog ALL DEPENDS ${qx_changelog_gz})
foreach(entry ${QX_DEBIAN_PACKAGE_DOCS})
  string(REPLACE ":" ";" pair ${entry})
  list(GET pair 0 component)
  list(GET pair 1 package)
  install(FILES ${CMAKE_SOURCE_DIR}/packaging/copyright ${qx_changelog_gz}
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package} COMPONENT ${component})
endforeach()
install(FILES ${CMAKE_SOURCE_DIR}/packaging/qxcntsae.lintian-overrides
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides RENAME qxcntsae COMPONENT qxcntsae)


# Debian packages, one per install component (see cmake/Install.cmake):
#   qxcntsae                       the plug-in alone; the platform supplies the lock service
#   qxcntsae-tools                 qxhost and qxfw (needs qxcntsae of the same version)
#   qxcntsae-simulated-controller  the stand-in driver and lock service, kept off the loader's path

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME qxcntsae)
set(CPACK_PACKAGE_VENDOR "Qxonic")
set(QX_PACKAGE_MAINTAINER "qxcntsae maintainers <qxcntsae@qxonic.com>" CACHE STRING
  "Maintainer field of the Debian packages")
set(CPACK_PACKAGE_CONTACT "${QX_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL qxcntsae tools simulated)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION admin)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Debian 12's run-time libraries; the sanitizer builds' packages are for tests only.
set(qx_runtime_depends "libc6 (>= 2.34), libgcc-s1 (>= 3.0), libstdc++6 (>= 12)")

set(CPACK_DEBIAN_QXCNTSAE_PACKAGE_NAME qxcntsae)
# The platform's action-lock service, libSysLatch.so.5, named as Debian names the
# package of a library by its SONAME. We never ship it; on a test machine the
# simulated package provides the name.
set(qx_lock_service_package libsyslatch5)
set(CPACK_DEBIAN_QXCNTSAE_PACKAGE_DEPENDS "${qx_runtime_depends}, ${qx_lock_service_package}")
# A shlibs file and the ldconfig trigger, as for any library in the loader's folder
# (the stand-ins in their private folder get neither). The shlibs version follows
# the project's.
configure_file(${CMAKE_SOURCE_DIR}/packaging/qxcntsae.shlibs.in ${CMAKE_BINARY_DIR}/packaging/control/shlibs @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/packaging/qxcntsae.triggers ${CMAKE_BINARY_DIR}/packaging/control/triggers COPYONLY)
set(CPACK_DEBIAN_QXCNTSAE_PACKAGE_CONTROL_EXTRA
  ${CMAKE_BINARY_DIR}/packaging/control/shlibs ${CMAKE_BINARY_DIR}/packaging/control/triggers)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_COMPONENT_QXCNTSAE_DESCRIPTION "embedded-controller plug-in for the system-configuration host\nlibqxcntsae.so.1 presents the machine's embedded controller to the host:\nidentity, readings, self test and firmware update. It links the platform's\naction-lock service libSysLatch.so.5 and loads the controller driver\nlibqxcntdrv.so.1; neither is part of this package.")

set(CPACK_DEBIAN_TOOLS_PACKAGE_NAME qxcntsae-tools)
# The plug-in they load; the libraries they link (the C++ run time, libsystemd and
# libsodium for the signatures) as dpkg-shlibdeps reads them from the binaries.
set(CPACK_DEBIAN_TOOLS_PACKAGE_DEPENDS "qxcntsae (= ${CPACK_PACKAGE_VERSION})")
set(CPACK_DEBIAN_TOOLS_PACKAGE_SHLIBDEPS ON)
# Purging removes qxhost's records (dpkg wants the maintainer script under its own name).
configure_file(${CMAKE_SOURCE_DIR}/packaging/qxcntsae-tools.postrm ${CMAKE_BINARY_DIR}/packaging/control-tools/postrm
  COPYONLY)
set(CPACK_DEBIAN_TOOLS_PACKAGE_CONTROL_EXTRA ${CMAKE_BINARY_DIR}/packaging/control-tools/postrm)
set(CPACK_COMPONENT_TOOLS_DESCRIPTION "command-line tools for the embedded-controller plug-in\nqxhost loads the plug-in like the host does and reads the controller's\nidentity, properties, self test and firmware update status; qxfw writes and\ninspects controller firmware files.")

set(CPACK_DEBIAN_SIMULATED_PACKAGE_NAME qxcntsae-simulated-controller)
set(CPACK_DEBIAN_SIMULATED_PACKAGE_DEPENDS "${qx_runtime_depends}")
set(CPACK_DEBIAN_SIMULATED_PACKAGE_PROVIDES "${qx_lock_service_package}")
set(CPACK_DEBIAN_SIMULATED_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_SIMULATED_PACKAGE_CONTROL_EXTRA ${CMAKE_SOURCE_DIR}/simulations/package/postinst
  ${CMAKE_SOURCE_DIR}/simulations/package/postrm)
set(CPACK_COMPONENT_SIMULATED_DESCRIPTION "simulated embedded controller and lock service, for tests\nStand-ins for the controller driver libqxcntdrv.so.1 and the action-lock\nservice libSysLatch.so.5. Both are installed in a private folder,\n/usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/qxcntsae/simulated, off the loader's\nsearch path, so they never replace the platform's own; put that folder on\nLD_LIBRARY_PATH to use them.")

include(CPack)

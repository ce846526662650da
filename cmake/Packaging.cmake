# Debian packages, one per install component (see cmake/Install.cmake):
#   qxcntsae                       the plug-in alone; the platform supplies the lock service
#   qxcntsae-tools                 qxhost and qxfw (needs qxcntsae of the same version)
#   qxcntsae-simulated-controller  the stand-in driver and lock service, kept off the loader's path

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME qxcntsae)
set(CPACK_PACKAGE_VENDOR "Qxonic")
set(CPACK_PACKAGE_CONTACT "qxcntsae maintainers <qxcntsae@localhost>")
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
set(CPACK_COMPONENT_QXCNTSAE_DESCRIPTION "Embedded-controller plug-in for the system-configuration host\nlibqxcntsae.so.1 presents the machine's embedded controller to the host: identity,\nreadings, self test and firmware update. It links the platform's action-lock\nservice libSysLatch.so.5 and loads the controller driver libqxcntdrv.so.1; neither\nis part of this package.")

set(CPACK_DEBIAN_TOOLS_PACKAGE_NAME qxcntsae-tools)
set(CPACK_DEBIAN_TOOLS_PACKAGE_DEPENDS "qxcntsae (= ${CPACK_PACKAGE_VERSION}), ${qx_runtime_depends}")
set(CPACK_COMPONENT_TOOLS_DESCRIPTION "Command-line tools for the embedded-controller plug-in\nqxhost loads the plug-in like the host does and reads the controller's identity,\nproperties, self test and firmware update status; qxfw writes and inspects\ncontroller firmware files.")

set(CPACK_DEBIAN_SIMULATED_PACKAGE_NAME qxcntsae-simulated-controller)
set(CPACK_DEBIAN_SIMULATED_PACKAGE_DEPENDS "${qx_runtime_depends}")
set(CPACK_DEBIAN_SIMULATED_PACKAGE_PROVIDES "${qx_lock_service_package}")
set(CPACK_DEBIAN_SIMULATED_PACKAGE_SECTION devel)
set(CPACK_COMPONENT_SIMULATED_DESCRIPTION "Simulated embedded controller and lock service, for tests and demos\nStand-ins for the controller driver libqxcntdrv.so.1 and the action-lock service\nlibSysLatch.so.5. Both are installed in\n/usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/qxcntsae/simulated, off the loader's search path,\nso they never replace the platform's own; put that folder on LD_LIBRARY_PATH to use\nthem.")

include(CPack)

# Debian's hardening flags (those of dpkg-buildflags with hardening=+all) on
# everything we build, so the packaged plug-in and tools pass hardening-check:
# position-independent executables, a stack protector, fortified libc calls, and
# read-only relocations bound at load time.

include(CheckPIESupported)
check_pie_supported()

add_compile_options(-fstack-protector-strong -Wformat -Werror=format-security)
add_link_options(-Wl,-z,relro -Wl,-z,now)

# _FORTIFY_SOURCE needs optimisation (glibc warns without it, an error here), and
# the sanitizers check those calls themselves: their interceptors miss most of the
# fortified variants, so fortifying would hide the faults they are built to find.
# QX_FORTIFY tells the install test what to expect.
set(QX_FORTIFY ON)
if(CMAKE_BUILD_TYPE STREQUAL Debug OR QX_SANITIZE OR QX_TSAN OR QX_FUZZ
   OR "${CMAKE_CXX_FLAGS} ${CMAKE_C_FLAGS}" MATCHES "-fsanitize=")
  set(QX_FORTIFY OFF)
endif()
if(QX_FORTIFY)
  add_compile_options(-U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2)
endif()

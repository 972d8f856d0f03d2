# Cross-builds for arm64 (aarch64) with Debian's crossbuild-essential-arm64. The arm64 libraries
# come from a sysroot (tools/cross-arm64.sh makes one) given as VEYROL_SYSROOT, or from arm64
# packages installed beside the native ones (multi-arch) when it is empty. The tests run under
# qemu-user.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

if(NOT DEFINED VEYROL_SYSROOT)
  set(VEYROL_SYSROOT "$ENV{VEYROL_SYSROOT}")
endif()
set(VEYROL_SYSROOT "${VEYROL_SYSROOT}" CACHE PATH "The arm64 root the libraries come from (empty: multi-arch)")
# try_compile projects read this file again and need the same root.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VEYROL_SYSROOT)

if(VEYROL_SYSROOT)
  set(CMAKE_SYSROOT "${VEYROL_SYSROOT}")
  set(CMAKE_FIND_ROOT_PATH "${VEYROL_SYSROOT}")
  set(ENV{PKG_CONFIG_SYSROOT_DIR} "${VEYROL_SYSROOT}")
  # The build machine's pkg-config, looking only into the root (not a triplet wrapper's paths).
  set(PKG_CONFIG_EXECUTABLE /usr/bin/pkg-config CACHE FILEPATH "" FORCE)
  set(ENV{PKG_CONFIG_LIBDIR} "${VEYROL_SYSROOT}/usr/lib/aarch64-linux-gnu/pkgconfig:${VEYROL_SYSROOT}/usr/share/pkgconfig")
  set(qemu_root "${VEYROL_SYSROOT}")
else()
  set(PKG_CONFIG_EXECUTABLE aarch64-linux-gnu-pkg-config CACHE FILEPATH "")
  set(qemu_root /)
endif()
# Under qemu the target's Qt does not find its plugins and QML modules by itself.
set(qt_dir "${VEYROL_SYSROOT}/usr/lib/aarch64-linux-gnu/qt5")
set(CMAKE_CROSSCOMPILING_EMULATOR env "QT_PLUGIN_PATH=${qt_dir}/plugins" "QML2_IMPORT_PATH=${qt_dir}/qml"
    qemu-aarch64-static -L "${qemu_root}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Qt's code generators run on the build machine: the native ones of the same Qt release.
set(CMAKE_PROJECT_INCLUDE "${CMAKE_CURRENT_LIST_DIR}/cross-host-tools.cmake")

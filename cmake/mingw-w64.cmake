# Toolchain for the Windows cross build of the plug-ins (scripts/cross-windows):
# Debian's MinGW-w64 for 64-bit Windows, in its posix-threads variant (std::thread
# and std::mutex need it).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(MIREL_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${MIREL_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${MIREL_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${MIREL_MINGW_TRIPLE}-windres)

# Libraries and headers come from the MinGW tree only; programs from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${MIREL_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Keep pkg-config away from the build machine's (Linux) packages.
set(ENV{PKG_CONFIG_LIBDIR} "/usr/${MIREL_MINGW_TRIPLE}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")

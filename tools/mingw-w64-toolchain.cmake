# Cross-compiling for 64-bit Windows with Debian's MinGW-w64 (the
# POSIX-threads compiler, whose C++ library has std::thread), against the
# static SDL2, libxmp and libpng that tools/build-windows-libs.sh builds into
# WINDOWS_LIBS. The programs are linked statically: they need no DLL beyond
# Windows' own.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(triplet x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${triplet}-gcc-posix)
set(CMAKE_CXX_COMPILER ${triplet}-g++-posix)
set(CMAKE_RC_COMPILER ${triplet}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${triplet} ${WINDOWS_LIBS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_TRY_COMPILE_PLATFORM_VARIABLES WINDOWS_LIBS)

# pkg-config finds only the Windows libraries, and always with their static
# dependencies (Libs.private).
set(ENV{PKG_CONFIG_LIBDIR} ${WINDOWS_LIBS}/lib/pkgconfig:/usr/${triplet}/lib/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
set(PKG_CONFIG_EXECUTABLE ${CMAKE_CURRENT_LIST_DIR}/pkg-config-static CACHE FILEPATH "pkg-config, static")

# Cross-builds the loader for 64-bit Windows with Debian's mingw-w64 compilers, statically,
# against the toolkit built by scripts/build-wx-mingw.sh:
#   cmake -S . -B build-win -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/MingwToolchain.cmake \
#         -DLOADER_WX_PREFIX=$(bash scripts/build-wx-mingw.sh | tail -n 1)
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(LOADER_MINGW_HOST x86_64-w64-mingw32)

# The posix thread model: its libstdc++ has std::thread and std::mutex, which the
# win32 model of this compiler version lacks. The toolkit is built with the same one.
set(CMAKE_C_COMPILER ${LOADER_MINGW_HOST}-gcc-posix)
set(CMAKE_CXX_COMPILER ${LOADER_MINGW_HOST}-g++-posix)
set(CMAKE_RC_COMPILER ${LOADER_MINGW_HOST}-windres)

set(LOADER_WX_PREFIX "" CACHE PATH "The toolkit built for Windows (scripts/build-wx-mingw.sh)")
# try_compile projects see the prefix too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES LOADER_WX_PREFIX)
set(CMAKE_FIND_ROOT_PATH /usr/${LOADER_MINGW_HOST} ${LOADER_WX_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# One executable with nothing to ship beside it: the C and C++ run-times and the thread
# library go in statically, and zlib's import library is passed over for the archive.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(ZLIB_USE_STATIC_LIBS ON)

# The Windows build: 64-bit programs cross-compiled with Debian's MinGW-w64
# (the POSIX thread model, for std::thread), and test programs run under Wine.
#   cmake -S . -B build/windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(BOOTWELL_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${BOOTWELL_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${BOOTWELL_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${BOOTWELL_MINGW}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${BOOTWELL_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The compiler's own libraries (libgcc, libstdc++, winpthread) are linked
# in, so the programs need nothing but the DLLs every Windows has.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# ctest runs the test programs through Wine, in a prefix of the build tree
# that ./run creates; wine's own chatter is silenced.
set(BOOTWELL_WINE_PREFIX "${CMAKE_CURRENT_LIST_DIR}/../build/wine" CACHE PATH "Wine prefix for the Windows tests")
set(CMAKE_CROSSCOMPILING_EMULATOR env WINEPREFIX=${BOOTWELL_WINE_PREFIX} WINEDEBUG=-all wine)

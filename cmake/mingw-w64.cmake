# Cross-compiling for 64-bit Windows with Debian's MinGW-w64 (g++-mingw-w64-x86-64-posix,
# the POSIX thread model, whose libstdc++ has std::thread and std::mutex).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(PATHVANE_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${PATHVANE_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${PATHVANE_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${PATHVANE_MINGW}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${PATHVANE_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# The compiler's own libraries linked in, so that the executables run without its DLLs.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

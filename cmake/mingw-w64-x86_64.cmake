# Cross-compiles for 64-bit Windows with Debian's mingw-w64. The posix-threads variant is the one
# whose libstdc++ has std::thread, std::mutex and std::condition_variable.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(MP3_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${MP3_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${MP3_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${MP3_MINGW_TRIPLE}-windres)

# Libraries and headers come from the cross sysroot only, programs from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${MP3_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The DLL and the programs must load on a Windows that has none of the MinGW runtime DLLs:
# -static-libgcc and -static-libstdc++ alone still leave libwinpthread-1.dll behind.
set(MP3_MINGW_STATIC_RUNTIME "-static -static-libgcc -static-libstdc++")
set(CMAKE_EXE_LINKER_FLAGS_INIT "${MP3_MINGW_STATIC_RUNTIME}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${MP3_MINGW_STATIC_RUNTIME}")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "${MP3_MINGW_STATIC_RUNTIME}")

# Test discovery and ctest run the Windows programs under Wine.
find_program(MP3_WINE_PROGRAM wine REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${MP3_WINE_PROGRAM})

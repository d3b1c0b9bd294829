# Cross-builds the Windows x86-64 side with Debian's mingw-w64 and runs what it builds under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(LINKSCOPE_MINGW_PREFIX x86_64-w64-mingw32)

# The posix thread variant, because the win32 one lacks std::thread and std::mutex.
set(CMAKE_C_COMPILER ${LINKSCOPE_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${LINKSCOPE_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${LINKSCOPE_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${LINKSCOPE_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Everything static, winpthread included, so an .exe runs under Wine without extra DLLs beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

find_program(LINKSCOPE_WINE NAMES wine)
if(LINKSCOPE_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${LINKSCOPE_WINE})
endif()

# No Qt for mingw here: only the Qt-free snapshot layer and its tests are built.
set(LINKSCOPE_SNAPSHOT_ONLY ON CACHE BOOL "Build only the Qt-free snapshot layer and its tests")

# Cross-compiling for 64-bit Windows with Debian's mingw-w64 (the POSIX-threads g++, which has
# std::thread and std::mutex). Used for ICU's, Qt's and benchterm's own Windows builds
# (scripts/windows-deps.sh, scripts/windows.sh).
#
# BENCHTERM_WIN_PREFIX (a cache variable or the environment variable of that name, a CMake
# list or ':'-separated) names the folders of the Windows libraries (ICU, Qt, libpq): CMake
# looks for libraries, headers and packages there and in the compiler's own sysroot only.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(BENCHTERM_WIN_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${BENCHTERM_WIN_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${BENCHTERM_WIN_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${BENCHTERM_WIN_TRIPLE}-windres)

if(NOT BENCHTERM_WIN_PREFIX AND DEFINED ENV{BENCHTERM_WIN_PREFIX})
    string(REPLACE ":" ";" BENCHTERM_WIN_PREFIX "$ENV{BENCHTERM_WIN_PREFIX}")
endif()
# try_compile projects read this file again; they need the same prefixes.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES BENCHTERM_WIN_PREFIX)

set(CMAKE_FIND_ROOT_PATH /usr/${BENCHTERM_WIN_TRIPLE} ${BENCHTERM_WIN_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Toolchain file for MinGW-w64. The preset sets CMAKE_SYSTEM_PROCESSOR to i686 or x86_64.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_TRY_COMPILE_PLATFORM_VARIABLES CMAKE_SYSTEM_PROCESSOR)

set(triple ${CMAKE_SYSTEM_PROCESSOR}-w64-mingw32)
# GoogleTest needs the threads of the -posix compilers.
set(CMAKE_C_COMPILER ${triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${triple}-g++-posix)
set(CMAKE_RC_COMPILER ${triple}-windres)
set(CMAKE_DLLTOOL ${triple}-dlltool)

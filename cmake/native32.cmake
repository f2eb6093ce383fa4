# Toolchain file for the 32-bit x86 build on the Win32 stand-in, against the i386 libraries of Debian's multiarch.
# compiler.cmake gives every 32-bit build the DLL's code generation.

set(CMAKE_C_FLAGS_INIT -m32)
set(CMAKE_CXX_FLAGS_INIT -m32)
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/pkgconfig:/usr/share/pkgconfig)

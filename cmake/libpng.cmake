# Provides PNG::PNG, which brings zlib with it. Debian has no libpng for MinGW, so there it is compiled from
# the sources that fetch-libpng unpacks.

if(NOT WIN32)
  find_package(PNG 1.6 REQUIRED)
  return()
endif()

set(TRUV_LIBPNG_SOURCE "" CACHE PATH "The sources of libpng 1.6; fetched when left empty")
set(png_folder ${TRUV_LIBPNG_SOURCE})
if(NOT png_folder)
  execute_process(COMMAND ${CMAKE_CURRENT_LIST_DIR}/fetch-libpng
    OUTPUT_VARIABLE png_folder OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
endif()

file(GLOB png_sources ${png_folder}/png*.c ${png_folder}/intel/*.c)
list(FILTER png_sources EXCLUDE REGEX "pngtest\\.c$")
configure_file(${png_folder}/scripts/pnglibconf.h.prebuilt libpng/pnglibconf.h COPYONLY)

add_library(png STATIC ${png_sources})
target_include_directories(png SYSTEM PUBLIC ${png_folder} ${PROJECT_BINARY_DIR}/libpng)
# The SSE2 row filters are compiled only where the compiler's flags allow SSE2.
target_compile_definitions(png PRIVATE PNG_INTEL_SSE)
target_compile_options(png PRIVATE -w)
target_link_libraries(png PUBLIC z)
add_library(PNG::PNG ALIAS png)

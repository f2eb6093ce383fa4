# Language levels, warnings and code generation for every target.

set(CMAKE_C_STANDARD 99)
set(CMAKE_C_EXTENSIONS OFF)
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)
# Windows looks for the DLL beside the program.
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})

add_compile_options(-Wall -Wextra -Wshadow -Werror -Wno-missing-field-initializers)
if(CMAKE_CXX_COMPILER_ID STREQUAL Clang)
  add_compile_options(-Wno-unused-private-field) # It takes a NoCopy member for one.
endif()

if(WIN32)
  add_link_options(-static $<$<CONFIG:Release>:-s>)
endif()

if(CMAKE_SIZEOF_VOID_P EQUAL 4 AND TRUV_SSE2)
  # A 32-bit Windows caller only promises a stack aligned to 4 bytes. The native 32-bit build takes the same flags,
  # so that it times the DLL's code.
  add_compile_options(-msse2 -mfpmath=sse -mstackrealign)
  # GCC counts -mstackrealign among the target options, and under it code built for a wider instruction set
  # cannot take in the inline functions of the rest of the library. The files of such code ask for the same
  # alignment as the incoming stack boundary instead.
  set(TRUV_WIDER_ISA_OPTIONS -mno-stackrealign -mincoming-stack-boundary=2)
  # Code that is entered only where the stack is aligned again to 16 bytes need not realign it.
  set(TRUV_ALIGNED_STACK_OPTIONS -mno-stackrealign)
  if(NOT WIN32)
    # A Windows DLL is placed by base relocations, not by position-independent code, which would tie up one of
    # the seven general registers in every function that reads a table.
    add_compile_options(-fno-pie)
    add_link_options(-no-pie)
  endif()
endif()

if(WIN32 AND CMAKE_SIZEOF_VOID_P EQUAL 8)
  # A 64-bit Windows stack is aligned to 16 bytes, half an AVX register. GCC spills those registers with unaligned
  # moves, and the assembler turns any aligned move that is left into an unaligned one.
  set(TRUV_WIDER_ISA_OPTIONS -Wa,-muse-unaligned-vector-move)
endif()

if(TRUV_SANITIZE)
  set(sanitizers -fsanitize=address,undefined,float-cast-overflow -fno-sanitize-recover=all)
  add_compile_options(${sanitizers} -fno-omit-frame-pointer)
  add_compile_definitions(_GLIBCXX_ASSERTIONS)
  add_link_options(${sanitizers})
endif()

find_program(CCACHE ccache)
if(CCACHE)
  # With paths made relative, checkouts in different folders share their results.
  set(CMAKE_C_COMPILER_LAUNCHER env CCACHE_BASEDIR=${PROJECT_SOURCE_DIR} CCACHE_NOHASHDIR=1 ${CCACHE})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_C_COMPILER_LAUNCHER})
endif()

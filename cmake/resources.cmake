# The fax decoder's state tables. Their generator runs during the build, so it is compiled for this machine.

if(CMAKE_CROSSCOMPILING)
  find_program(TRUV_HOST_CXX NAMES c++ g++ clang++ REQUIRED DOC "A C++20 compiler for the machine that builds")
else()
  set(TRUV_HOST_CXX ${CMAKE_CXX_COMPILER})
endif()

set(resource_folder ${PROJECT_BINARY_DIR}/resources)
file(MAKE_DIRECTORY ${resource_folder})
foreach(id RANGE 1 6)
  list(APPEND fax_tables ${resource_folder}/fax_table_${id}.bin)
endforeach()

set(generator ${PROJECT_SOURCE_DIR}/resources/make_fax_tables.cpp)
add_custom_command(OUTPUT ${fax_tables}
  COMMAND ${TRUV_HOST_CXX} -std=c++20 -I ${PROJECT_SOURCE_DIR} ${generator} -o make_fax_tables
  COMMAND ${resource_folder}/make_fax_tables
  DEPENDS ${generator} ${PROJECT_SOURCE_DIR}/formats/fax/codes.h
  WORKING_DIRECTORY ${resource_folder}
  COMMENT "Generating the fax decoder's tables" VERBATIM)
add_custom_target(fax_tables DEPENDS ${fax_tables})

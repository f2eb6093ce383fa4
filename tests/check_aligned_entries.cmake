# Checks that the code built for a stack aligned to 16 bytes is entered only through functions that align it:
# OBJECT may define no function for other objects but those named in ENTRIES, and no inline function, whose one
# copy the linker might take from it for callers elsewhere.
cmake_minimum_required(VERSION 3.25)

execute_process(COMMAND ${NM} --defined-only --extern-only ${OBJECT} OUTPUT_VARIABLE symbols
                COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${OBJDUMP} -h ${OBJECT} OUTPUT_VARIABLE sections COMMAND_ERROR_IS_FATAL ANY)

string(REGEX MATCHALL "[0-9a-f]+ [TW] [^\n]+" defined "${symbols}")
list(TRANSFORM defined REPLACE "^[0-9a-f]+ [TW] " "")
foreach(entry IN LISTS ENTRIES)
  list(FILTER defined EXCLUDE REGEX "_ZN4truv4jpeg${entry}E")
endforeach()
if(defined)
  message(SEND_ERROR "Entered from elsewhere, but not among the entries that align the stack: ${defined}")
endif()
string(REGEX MATCHALL "\\.text\\$[^ \n]+" shared "${sections}")
if(shared)
  message(SEND_ERROR "Inline code that other objects may share: ${shared}")
endif()

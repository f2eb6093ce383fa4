# Checks that DLL exports exactly the functions declared under HEADERS, undecorated, and imports only libraries
# that come with Windows.
cmake_minimum_required(VERSION 3.25)

execute_process(COMMAND ${OBJDUMP} -p ${DLL} OUTPUT_VARIABLE dump COMMAND_ERROR_IS_FATAL ANY)

string(REGEX MATCH "Name Pointer. Table\n((\t[^\n]+\n)+)" name_table "${dump}")
string(REGEX MATCHALL "[A-Za-z_?][^\n]*" exported "${CMAKE_MATCH_1}")

file(GLOB_RECURSE headers ${HEADERS}/*.h)
foreach(header IN LISTS headers)
  file(READ ${header} text)
  string(REGEX MATCHALL "WINAPI[ \n]+TR_[A-Za-z0-9_]+" names "${text}")
  list(TRANSFORM names REPLACE "WINAPI[ \n]+" "")
  list(APPEND declared ${names})
endforeach()

string(REGEX MATCHALL "DLL Name: [^\n]+" imported "${dump}")
list(TRANSFORM imported REPLACE "DLL Name: " "")
list(TRANSFORM imported TOLOWER)
set(system kernel32.dll user32.dll gdi32.dll msvcrt.dll winspool.drv)

function(expect_within items allowed complaint)
  list(REMOVE_ITEM items ${allowed})
  if(items)
    message(SEND_ERROR "${complaint}: ${items}")
  endif()
endfunction()

list(LENGTH exported count)
if(NOT count EQUAL 219)
  message(SEND_ERROR "The interface has 219 functions, but ${count} are exported")
endif()
expect_within("${declared}" "${exported}" "Declared but not exported")
expect_within("${exported}" "${declared}" "Exported but not declared")
expect_within("${imported}" "${system}" "Imported but not part of Windows")

# Compiling the tests takes longer than running them, so a run with a filter narrows `tests` to the files in
# which it can match. If it seems to match in none, all of them stay.

set(TRUV_TEST_FILTER "*" CACHE STRING "Build only the tests that this GoogleTest filter can match")

string(REGEX REPLACE "-.*" "" pattern "${TRUV_TEST_FILTER}")   # Exclusions narrow nothing.
string(REGEX REPLACE "\\.[^:]*" ".*" pattern "${pattern}")      # A suite is taken whole,
string(REGEX REPLACE "[^:]*/" "" pattern "${pattern}")         # with all its instantiations.
string(REPLACE "." ", " pattern "${pattern}")
string(REPLACE "*" ".*" pattern "${pattern}")
string(REPLACE "?" "." pattern "${pattern}")
string(REPLACE ":" "|" pattern "${pattern}")

set(selected)
foreach(file IN LISTS tests)
  file(STRINGS ${file} matches REGEX "^TEST(_F|_P)?\\((${pattern})")
  if(matches)
    list(APPEND selected ${file})
  endif()
endforeach()
if(selected AND NOT TRUV_TEST_FILTER STREQUAL "*")
  set(tests ${selected})
endif()

# Runs check_layers.cmake on a small tree of its own: clean it passes, and each include or link planted into
# it fails with the way it was reached.
#
#   cmake -DWORK_DIR=<folder> -P check_layers_test.cmake
cmake_minimum_required(VERSION 3.20)
if(NOT WORK_DIR)
  message(FATAL_ERROR "usage: cmake -DWORK_DIR=<folder> -P check_layers_test.cmake")
endif()

# Libraries: low; the module mod with its seam api.h; high links low and loads mod; one folder eng holds
# script (links low, and lists listed.h) and kavo_eng, named for the folder (links script and high). A file
# and what it includes; "=NAME" includes through the macro NAME.
set(tree
  "low/a.h:" "low/a.cpp:low/a.h,=FT_FREETYPE_H" "low/plain.h:"
  "high/b.h:" "high/b.cpp:high/b.h,low/a.h,low/plain.h,mod/api.h"
  "mod/api.h:" "mod/impl.h:mod/api.h" "mod/impl.cpp:mod/impl.h" "mod/table.h:mod/api.h"
  "eng/s.h:" "eng/s.cpp:eng/s.h,low/a.h,eng/listed.h" "eng/listed.h:" "eng/only.h:" "eng/e.h:eng/s.h"
  "eng/e.cpp:eng/e.h,eng/only.h,high/b.h"
  "tests/t.h:")
set(libraries [=[
set(KAVO_LAYER_STACK "low;mod;script;high;kavo_eng")
set(KAVO_LAYER_FOLDERS "low;high;mod;eng")
set(KAVO_LAYER_TARGETS "low;high;mod;script;kavo_eng")
set(KAVO_LAYER_low_FOLDER low)
set(KAVO_LAYER_low_SOURCES low/a.cpp)
set(KAVO_LAYER_high_FOLDER high)
set(KAVO_LAYER_high_SOURCES high/b.cpp)
set(KAVO_LAYER_high_LINKS low)
set(KAVO_LAYER_high_LOADS mod)
set(KAVO_LAYER_mod_FOLDER mod)
set(KAVO_LAYER_mod_SOURCES mod/impl.cpp)
set(KAVO_LAYER_mod_SEAM mod/api.h)
set(KAVO_LAYER_script_FOLDER eng)
set(KAVO_LAYER_script_SOURCES "eng/s.cpp;eng/listed.h")
set(KAVO_LAYER_script_LINKS low)
set(KAVO_LAYER_kavo_eng_FOLDER eng)
set(KAVO_LAYER_kavo_eng_SOURCES eng/e.cpp)
set(KAVO_LAYER_kavo_eng_LINKS "script;high")
]=])

# The file planted into, the include planted, what the checker must say, and CMake appended to the
# libraries.
set(cases
  "||The layer rule holds for 15 files|"
  "low/a.cpp|high/b.h|low/a.cpp (low) includes high/b.h (high), which low does not link|"
  "low/plain.h|high/b.h|low/plain.h (low) includes high/b.h (high), which low does not link|"
  "eng/s.cpp|eng/e.h|eng/s.cpp (script) includes eng/e.h (kavo_eng), which script does not link|"
  # A header without a source in a folder of several libraries is its folder's library's, not any of them.
  "eng/s.cpp|eng/only.h|eng/s.cpp (script) includes eng/only.h (kavo_eng), which script does not link|"
  # Where no library is named for the folder, such a header must be listed.
  "||low/plain.h belongs to no library: list it among the sources of one of low, side|set(KAVO_LAYER_TARGETS low high mod script kavo_eng side)\nset(KAVO_LAYER_side_FOLDER low)"
  # Of a module it loads a library may include the seam only, not the module's other headers.
  "high/b.cpp|mod/impl.h|high/b.cpp (high) includes mod/impl.h (mod), which high does not link|"
  "high/b.cpp|mod/table.h|high/b.cpp (high) includes mod/table.h (mod), which high does not link|"
  "mod/api.h|eng/e.h|high/b.cpp (high) includes mod/api.h includes eng/e.h (kavo_eng), which high does not link|"
  "low/a.h|tests/t.h|low/a.h (low) includes tests/t.h, which is in no library folder|"
  "low/a.cpp|=KAVO_HIGH_HEADER|low/a.cpp includes through the macro KAVO_HIGH_HEADER, which the check cannot follow|"
  # A link or load against the stack, even one that no include uses; every target has its place.
  "||low links high, which the stack puts above it|set(KAVO_LAYER_low_LINKS high)"
  "||low loads mod, which the stack puts above it|set(KAVO_LAYER_low_LOADS mod)"
  "||kavo_eng (eng) is not in the stack|set(KAVO_LAYER_STACK low mod script high)"
  "||the stack names gone, which no folder defines|list(APPEND KAVO_LAYER_STACK gone)")

set(failures "")
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 planted_file)
  list(GET fields 1 planted_include)
  list(GET fields 2 expected)
  list(GET fields 3 appended)
  set(root ${WORK_DIR}/tree)
  file(REMOVE_RECURSE ${root})
  foreach(entry IN LISTS tree)
    string(REGEX MATCH "^([^:]+):(.*)$" ignored "${entry}")
    set(path ${CMAKE_MATCH_1})
    string(REPLACE "," ";" includes "${CMAKE_MATCH_2}")
    if(path STREQUAL planted_file)
      list(APPEND includes ${planted_include})
    endif()
    set(text "")
    foreach(include IN LISTS includes)
      if(include MATCHES "^=(.*)$")
        string(APPEND text "#include ${CMAKE_MATCH_1}\n")
      else()
        string(APPEND text "#include \"${include}\"\n")
      endif()
    endforeach()
    file(WRITE ${root}/${path} "${text}")
  endforeach()
  file(WRITE ${WORK_DIR}/libraries.cmake "set(KAVO_LAYER_ROOT \"${root}\")\n${libraries}${appended}\n")
  execute_process(COMMAND ${CMAKE_COMMAND} -DLAYERS_FILE=${WORK_DIR}/libraries.cmake
                  -P ${CMAKE_CURRENT_LIST_DIR}/check_layers.cmake
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  string(FIND "${output}" "${expected}" at)
  if(planted_file STREQUAL "" AND appended STREQUAL "")
    set(should_fail FALSE)
  else()
    set(should_fail TRUE)
  endif()
  if(at EQUAL -1 OR (should_fail AND result EQUAL 0) OR (NOT should_fail AND NOT result EQUAL 0))
    list(APPEND failures "planting ${planted_include} into ${planted_file} ${appended}: wanted \"${expected}\", got:\n${output}")
  endif()
endforeach()
if(failures)
  list(JOIN failures "\n" text)
  message(FATAL_ERROR "${text}")
endif()

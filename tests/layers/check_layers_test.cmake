# Runs check_layers.cmake on a small tree of its own: clean it passes, and each include planted into it fails
# with the way it was reached.
#
#   cmake -DWORK_DIR=<folder> -P check_layers_test.cmake
cmake_minimum_required(VERSION 3.20)
if(NOT WORK_DIR)
  message(FATAL_ERROR "usage: cmake -DWORK_DIR=<folder> -P check_layers_test.cmake")
endif()

# Libraries: low; high links low and loads the module mod; one folder eng holds script (links low) and
# engine (links script and high). A file and what it includes.
set(tree
  "low/a.h:" "low/a.cpp:low/a.h" "low/plain.h:"
  "high/b.h:" "high/b.cpp:high/b.h,low/a.h,low/plain.h,mod/api.h"
  "mod/api.h:" "mod/impl.h:mod/api.h" "mod/impl.cpp:mod/impl.h"
  "eng/s.h:" "eng/s.cpp:eng/s.h,low/a.h" "eng/only.h:high/b.h" "eng/e.h:eng/s.h" "eng/e.cpp:eng/e.h,eng/only.h,low/a.h"
  "tests/t.h:")
set(libraries [=[
set(KAVO_LAYER_FOLDERS "low;high;mod;eng")
set(KAVO_LAYER_TARGETS "low;high;mod;script;engine")
set(KAVO_LAYER_low_FOLDER low)
set(KAVO_LAYER_low_SOURCES low/a.cpp)
set(KAVO_LAYER_high_FOLDER high)
set(KAVO_LAYER_high_SOURCES high/b.cpp)
set(KAVO_LAYER_high_LINKS low)
set(KAVO_LAYER_high_LOADS mod)
set(KAVO_LAYER_mod_FOLDER mod)
set(KAVO_LAYER_mod_SOURCES mod/impl.cpp)
set(KAVO_LAYER_script_FOLDER eng)
set(KAVO_LAYER_script_SOURCES eng/s.cpp)
set(KAVO_LAYER_script_LINKS low)
set(KAVO_LAYER_engine_FOLDER eng)
set(KAVO_LAYER_engine_SOURCES eng/e.cpp)
set(KAVO_LAYER_engine_LINKS "script;high")
]=])

# The file planted into, the include planted, and what the checker must say.
set(cases
  "||The layer rule holds for 13 files"
  "low/a.cpp|high/b.h|low/a.cpp (low) includes high/b.h (high), which low does not link"
  "low/plain.h|high/b.h|low/plain.h (low) includes high/b.h (high), which low does not link"
  "eng/s.cpp|eng/e.h|eng/s.cpp (script) includes eng/e.h (engine), which script does not link"
  "eng/s.cpp|eng/only.h|eng/s.cpp (script) includes eng/only.h includes high/b.h (high), which script does not link"
  "high/b.cpp|mod/impl.h|high/b.cpp (high) includes mod/impl.h (mod), which high does not link"
  "low/a.h|tests/t.h|low/a.h (low) includes tests/t.h, which is in no library folder")

set(failures "")
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 planted_file)
  list(GET fields 1 planted_include)
  list(GET fields 2 expected)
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
      string(APPEND text "#include \"${include}\"\n")
    endforeach()
    file(WRITE ${root}/${path} "${text}")
  endforeach()
  file(WRITE ${WORK_DIR}/libraries.cmake "set(KAVO_LAYER_ROOT \"${root}\")\n${libraries}")
  execute_process(COMMAND ${CMAKE_COMMAND} -DLAYERS_FILE=${WORK_DIR}/libraries.cmake
                  -P ${CMAKE_CURRENT_LIST_DIR}/check_layers.cmake
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  string(FIND "${output}" "${expected}" at)
  if(planted_file STREQUAL "")
    set(should_fail FALSE)
  else()
    set(should_fail TRUE)
  endif()
  if(at EQUAL -1 OR (should_fail AND result EQUAL 0) OR (NOT should_fail AND NOT result EQUAL 0))
    list(APPEND failures "planting ${planted_include} into ${planted_file}: wanted \"${expected}\", got:\n${output}")
  endif()
endforeach()
if(failures)
  list(JOIN failures "\n" text)
  message(FATAL_ERROR "${text}")
endif()

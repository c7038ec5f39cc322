# Plants links and includes against the layer rule into the project's own CMake files and sources, in a copy
# of the tree, and runs check_layers.cmake on what a configure of that copy extracts: the copy as it is
# passes, and each plant fails with what it broke, so the extraction is checked with the checker.
#
#   cmake -DSOURCE_DIR=<the tree> -DWORK_DIR=<folder> -DGENERATOR=<generator> -P check_extraction_test.cmake
cmake_minimum_required(VERSION 3.20)
if(NOT SOURCE_DIR OR NOT WORK_DIR OR NOT GENERATOR)
  message(FATAL_ERROR "usage: cmake -DSOURCE_DIR=<tree> -DWORK_DIR=<folder> -DGENERATOR=<generator> "
                      "-P check_extraction_test.cmake")
endif()
set(copy ${WORK_DIR}/src)
set(build ${WORK_DIR}/build)

# Each case: its plants, "file<<text" (appended to the file, which may be new), separated by "&&"; then "=>"
# and what the checker must say, several separated by "&&". Each runs on a fresh copy of the files it
# plants into.
set(cases
  "media/CMakeLists.txt<<target_link_libraries(kavo_media PRIVATE kavo_media_library)
&& media/media_files.cpp<<#include \"platform/media_library/voice.h\"
=> kavo_media links kavo_media_library, which is built into kavo: only kavo links it
&& media/media_files.cpp (kavo_media) includes platform/media_library/voice.h (kavo_media_library), which kavo_media links against the rule"
  "shell/CMakeLists.txt<<target_link_libraries(kavo_shell PRIVATE kavo)
=> kavo_shell links kavo, which is loaded at run time, never linked"
  "shell/CMakeLists.txt<<target_sources(kavo_shell PRIVATE $<TARGET_OBJECTS:kavo_media_entries>)
=> kavo_shell links kavo_media_entries, which is built into kavo: only kavo links it"
  "files/CMakeLists.txt<<target_link_libraries(kavo_files PRIVATE $<$<BOOL:1>:kavo_engine>)
=> kavo_files names the link $<$<BOOL:1>:kavo_engine>, which the check cannot read"
  "files/CMakeLists.txt<<target_link_libraries(kavo_files PUBLIC $<BUILD_INTERFACE:kavo_engine>)
=> kavo_files names the link $<BUILD_INTERFACE:kavo_engine>, which the check cannot read"
  "engine/CMakeLists.txt<<add_library(kavo::engine ALIAS kavo_engine)
target_link_libraries(kavo_graphics PRIVATE kavo::engine)
=> kavo_graphics links kavo_engine, which the stack puts above it"
  "media/CMakeLists.txt<<target_include_directories(kavo_media PRIVATE \${PROJECT_SOURCE_DIR}/platform/media_library)
=> kavo_media adds the include folder platform/media_library"
  "files/plant.cxx<<#include \"engine/page.h\"
&& files/CMakeLists.txt<<target_sources(kavo_files PRIVATE plant.cxx)
=> files/plant.cxx (kavo_files) includes engine/page.h (kavo_engine), which kavo_files does not link"
  "graphics/dib.cpp<<#define FT_PLANT_H \"engine/page.h\"
#include FT_PLANT_H
&& graphics/dib_bmp.cpp<<#define FT_FREETYPE_H \"engine/page.h\"
=> graphics/dib.cpp includes through the macro FT_PLANT_H, which the check cannot follow
&& graphics/dib_bmp.cpp defines FT_FREETYPE_H"
  # Whatever its name, an included file is read and belongs to its folder's library.
  "engine/plant.inl<<#include \"engine/page.h\"
&& engine/plant.def<<
&& graphics/dib.cpp<<#include \"engine/plant.inl\"
&& files/stream.cpp<<#include \"engine/plant.def\"
=> graphics/dib.cpp (kavo_graphics) includes engine/plant.inl (kavo_engine), which kavo_graphics does not link
&& files/stream.cpp (kavo_files) includes engine/plant.def (kavo_engine), which kavo_files does not link")

# The tree without its builds and hidden files.
file(REMOVE_RECURSE ${copy})
file(GLOB entries RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*)
foreach(entry IN LISTS entries)
  if(NOT entry MATCHES "^(build|\\..*)$")
    file(COPY ${SOURCE_DIR}/${entry} DESTINATION ${copy})
  endif()
endforeach()

# Configures the copy and runs the checker on what it extracted: `result` and `output`.
function(kavo_configure_and_check result output)
  set(layers ${build}/tests/layers/libraries.cmake)
  file(REMOVE ${layers})
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${copy} -B ${build} -G ${GENERATOR} -DKAVO_TESTS=ON
                  RESULT_VARIABLE configured OUTPUT_VARIABLE text ERROR_VARIABLE text)
  if(NOT configured EQUAL 0 OR NOT EXISTS ${layers})
    set(${result} "unconfigured" PARENT_SCOPE)
    set(${output} "the copy did not configure:\n${text}" PARENT_SCOPE)
    return()
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -DLAYERS_FILE=${layers}
                  -P ${CMAKE_CURRENT_LIST_DIR}/check_layers.cmake
                  RESULT_VARIABLE checked OUTPUT_VARIABLE text ERROR_VARIABLE text)
  set(${result} ${checked} PARENT_SCOPE)
  set(${output} "${text}" PARENT_SCOPE)
endfunction()

set(failures "")
kavo_configure_and_check(result output)
if(NOT result EQUAL 0)
  list(APPEND failures "the copy as it is: wanted a pass, got:\n${output}")
endif()
foreach(case IN LISTS cases)
  string(FIND "${case}" "\n=> " arrow)
  string(SUBSTRING "${case}" 0 ${arrow} plants)
  math(EXPR after "${arrow} + 4")
  string(SUBSTRING "${case}" ${after} -1 expected)
  string(REPLACE "\n&& " ";" plants "${plants}")
  string(REPLACE "\n&& " ";" expected "${expected}")
  set(planted "")
  foreach(plant IN LISTS plants)
    string(FIND "${plant}" "<<" at)
    string(SUBSTRING "${plant}" 0 ${at} file)
    math(EXPR at "${at} + 2")
    string(SUBSTRING "${plant}" ${at} -1 text)
    file(APPEND ${copy}/${file} "\n${text}\n")
    list(APPEND planted ${file})
  endforeach()
  kavo_configure_and_check(result output)
  list(JOIN planted ", " where)
  message(STATUS "planted into ${where}:\n${output}")
  foreach(wanted IN LISTS expected)
    string(FIND "${output}" "${wanted}" found)
    if(result EQUAL 0 OR NOT result MATCHES "^[0-9]+$" OR found EQUAL -1)
      list(APPEND failures "planted into ${where}: wanted \"${wanted}\", got:\n${output}")
    endif()
  endforeach()
  # Taken out again: each planted file as the tree has it, or gone.
  foreach(file IN LISTS planted)
    if(EXISTS ${SOURCE_DIR}/${file})
      file(COPY_FILE ${SOURCE_DIR}/${file} ${copy}/${file})
    else()
      file(REMOVE ${copy}/${file})
    endif()
  endforeach()
endforeach()
kavo_configure_and_check(result output)
if(NOT result EQUAL 0)
  list(APPEND failures "the copy with every plant taken out: wanted a pass, got:\n${output}")
endif()
if(failures)
  list(JOIN failures "\n" text)
  message(FATAL_ERROR "${text}")
endif()
list(LENGTH cases count)
message(STATUS "The extraction and the checker caught each of ${count} plants.")

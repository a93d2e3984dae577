# Helpers shared by every folder's CMakeLists.txt.

# Adds every immediate subfolder of the current folder that has a CMakeLists.txt,
# except those named after EXCLUDE. Tests, benchmarks and fuzz targets use it so
# that each topic owns its own folder.
function(tarnwick_add_subfolders)
  cmake_parse_arguments(S "" "" "EXCLUDE" ${ARGN})
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child ${children})
    if(child IN_LIST S_EXCLUDE)
      continue()
    endif()
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# tarnwick_test(<name> SOURCES ... [LIBS ...] [GUI])
# A GoogleTest program registered with ctest. Each test process gets a fresh
# XDG_CONFIG_HOME and the offscreen Qt platform from the shared test main, so
# tests never see the user's settings or need a display. GUI makes the shared
# main create a QApplication instead of a QCoreApplication, and labels the
# tests "gui": `make test` runs those a second time under another default
# fixed-pitch font (ctest -L gui), so a test that holds for one font only fails.
function(tarnwick_test name)
  cmake_parse_arguments(T "GUI" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  if(T_GUI)
    target_link_libraries(${name} PRIVATE tarnwick_testmain_gui)
  else()
    target_link_libraries(${name} PRIVATE tarnwick_testmain)
  endif()
  target_link_libraries(${name} PRIVATE ${T_LIBS})
  # Test code itself needs no optimisation, and GoogleTest's macros take twice as
  # long to compile with it; the libraries under test keep the build's own flags.
  # Line tables are all a failing test's backtrace needs; full debug information
  # made the test programs' compiles and links a good part slower.
  target_compile_options(${name} PRIVATE -O0 -g1)
  # One value each: a list value would be split into separate properties on
  # its way to the discovered tests. The test main sets the offscreen platform.
  set(properties ENVIRONMENT "TARNWICK_BUILD_LIB_DIR=${CMAKE_LIBRARY_OUTPUT_DIRECTORY}")
  if(T_GUI)
    list(APPEND properties LABELS gui)
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ${properties})
  if(T_GUI)
    tarnwick_note_text_measuring_suites(${T_SOURCES})
  endif()
endfunction()

# A widget test whose file measures, paints, scrolls, prints or clicks at a place
# can depend on the font. `make test` runs those suites a second time under another
# fixed-pitch font; the rest of the widget tests (logic behind a window) run once.
# The choice reads the test files themselves, so a new test joins by what it does.
set(TARNWICK_TEXT_MEASURING_PATTERN
    "font|Font|[Mm]etric|Advance|[gG]eometry|visualRect|mouse|Mouse|QPoint|paint|Paint|grab|sizeHint|[eE]lide|[Ww]idth|[Hh]eight|scroll|Scroll|print|Print|[rR]ect[^a-zA-Z]")

function(tarnwick_note_text_measuring_suites)
  foreach(file ${ARGN})
    if(NOT file MATCHES "Test\\.cpp$")
      continue()
    endif()
    file(READ ${file} text)
    if(NOT text MATCHES "${TARNWICK_TEXT_MEASURING_PATTERN}")
      continue()
    endif()
    string(REGEX MATCHALL "(TEST|TEST_F|TEST_P)\\([ \t\n]*[A-Za-z_][A-Za-z0-9_]*" heads "${text}")
    foreach(head ${heads})
      string(REGEX REPLACE ".*\\([ \t\n]*" "" suite "${head}")
      set_property(GLOBAL APPEND PROPERTY TARNWICK_TEXT_MEASURING_SUITES ${suite})
    endforeach()
  endforeach()
endfunction()

# Writes the ctest name pattern of the text-measuring suites into the build
# folder (font-tests.regex), for the second-font run of `make test`.
function(tarnwick_write_text_measuring_pattern)
  get_property(suites GLOBAL PROPERTY TARNWICK_TEXT_MEASURING_SUITES)
  list(REMOVE_DUPLICATES suites)
  list(SORT suites)
  list(JOIN suites "|" alternatives)
  # Parameterised suites are named Prefix/Suite.Test/N by the test discovery.
  file(WRITE ${CMAKE_BINARY_DIR}/font-tests.regex "(^|/)(${alternatives})\\.\n")
endfunction()

# tarnwick_bench(<name> SOURCES ... [LIBS ...]): a benchmark program, built but never run by the tests.
function(tarnwick_bench name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS})
endfunction()

# tarnwick_fuzzer(<name> SOURCES ... [LIBS ...]): a libFuzzer target.
function(tarnwick_fuzzer name)
  cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${F_SOURCES})
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
endfunction()

# tarnwick_tests_per_folder(<name> [LIBS ...] [GUI] [DEPENDS ...])
# One test program for every *Test.cpp file of the current folder. Linking a
# program costs far more than compiling a test file, so a folder's suites share
# one; ctest still runs each test in a process of its own, and
# `<name> --gtest_filter=Suite.*` runs one suite alone. DEPENDS names targets that
# the tests load at run time (the page-source library, the program).
function(tarnwick_tests_per_folder name)
  cmake_parse_arguments(T "GUI" "" "LIBS;DEPENDS" ${ARGN})
  file(GLOB files CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*Test.cpp)
  if(T_GUI)
    tarnwick_test(${name} SOURCES ${files} LIBS ${T_LIBS} GUI)
  else()
    tarnwick_test(${name} SOURCES ${files} LIBS ${T_LIBS})
  endif()
  if(T_DEPENDS)
    add_dependencies(${name} ${T_DEPENDS})
  endif()
endfunction()

# tarnwick_library(<name> [LIBS ...]): a static library of every .cpp in the current
# folder; its headers are included as "<folder>/Header.h" from the source root.
function(tarnwick_library name)
  cmake_parse_arguments(L "" "" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    # A folder that has no code yet still gives a target its dependents can name.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${L_LIBS})
    return()
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${L_LIBS})
endfunction()

# Sets <var> to <text> escaped for XML character data and attribute values.
function(tarnwick_xml_escape var text)
  string(REPLACE "&" "&amp;" text "${text}")
  string(REPLACE "<" "&lt;" text "${text}")
  string(REPLACE ">" "&gt;" text "${text}")
  string(REPLACE "\"" "&quot;" text "${text}")
  string(REPLACE "'" "&apos;" text "${text}")
  set(${var} "${text}" PARENT_SCOPE)
endfunction()

# tarnwick_add_resources(<target> <name> PREFIX <prefix> BASE <folder> FILES ...)
# Compiles FILES into the program's Qt resources as <prefix>/<path below BASE>.
# The .qrc that rcc reads names each file by its absolute path; the checkout's
# path may hold "&" or other letters XML reserves, so the paths are written
# escaped (the .qrc that qt_add_resources writes holds them as they are, which
# rcc refuses). Nothing refers to the resources' initialiser by name, so it is an
# object file linked into every program that uses <target>: a static library
# would leave it out.
function(tarnwick_add_resources target name)
  cmake_parse_arguments(R "" "PREFIX;BASE" "FILES" ${ARGN})
  get_filename_component(base "${R_BASE}" ABSOLUTE)
  tarnwick_xml_escape(prefix "${R_PREFIX}")
  set(text "<RCC>\n  <qresource prefix=\"${prefix}\">\n")
  set(files "")
  foreach(file IN LISTS R_FILES)
    get_filename_component(file "${file}" ABSOLUTE)
    list(APPEND files "${file}")
    file(RELATIVE_PATH alias "${base}" "${file}")
    tarnwick_xml_escape(alias "${alias}")
    tarnwick_xml_escape(path "${file}")
    string(APPEND text "    <file alias=\"${alias}\">${path}</file>\n")
  endforeach()
  string(APPEND text "  </qresource>\n</RCC>\n")

  # Written only when it changes, so that configuring again does not rerun rcc.
  set(qrc "${CMAKE_CURRENT_BINARY_DIR}/${name}.qrc")
  set(old "")
  if(EXISTS "${qrc}")
    file(READ "${qrc}" old)
  endif()
  if(NOT old STREQUAL text)
    file(WRITE "${qrc}" "${text}")
  endif()

  set(cpp "${CMAKE_CURRENT_BINARY_DIR}/qrc_${name}.cpp")
  add_custom_command(OUTPUT "${cpp}"
                     COMMAND Qt6::rcc --name "${name}" --output "${cpp}" "${qrc}"
                     DEPENDS "${qrc}" ${files} Qt6::rcc
                     COMMENT "Compiling the resources ${name}"
                     VERBATIM)
  add_library(${name}_rcc OBJECT "${cpp}")
  target_link_libraries(${name}_rcc PRIVATE Qt6::Core)
  set_target_properties(${name}_rcc PROPERTIES UNITY_BUILD OFF AUTOMOC OFF)
  target_link_libraries(${target} INTERFACE "$<TARGET_OBJECTS:${name}_rcc>")
endfunction()

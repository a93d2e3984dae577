# Helpers shared by every folder's CMakeLists.txt.

# Adds every immediate subfolder of the current folder that has a CMakeLists.txt.
# Tests, benchmarks and fuzz targets use it so that each topic owns its own folder.
function(tarnwick_add_subfolders)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child ${children})
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# tarnwick_test(<name> SOURCES ... [LIBS ...] [GUI])
# A GoogleTest program registered with ctest. Each test process gets a fresh
# XDG_CONFIG_HOME and the offscreen Qt platform from the shared test main, so
# tests never see the user's settings or need a display. GUI makes the shared
# main create a QApplication instead of a QCoreApplication.
function(tarnwick_test name)
  cmake_parse_arguments(T "GUI" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  if(T_GUI)
    target_link_libraries(${name} PRIVATE tarnwick_testmain_gui)
  else()
    target_link_libraries(${name} PRIVATE tarnwick_testmain)
  endif()
  target_link_libraries(${name} PRIVATE ${T_LIBS})
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TARNWICK_BUILD_LIB_DIR=${CMAKE_LIBRARY_OUTPUT_DIRECTORY}")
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

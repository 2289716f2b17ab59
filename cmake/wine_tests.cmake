# add_project_test(NAME target [ARGS ...] [LABELS ...])
# Registers one test executable with ctest. In the Windows build ctest runs it through the crosscompiling
# emulator (scripts/wine-run.sh) inside the build's Wine session, which the fixture wine_session starts.
function(add_project_test name target)
  cmake_parse_arguments(T "" "TIMEOUT" "ARGS;LABELS" ${ARGN})
  add_test(NAME ${name} COMMAND ${target} ${T_ARGS})
  require_wine_session()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT})
  if(WIN32)
    # A crash on a thread other than the main one can end a process under Wine with exit code 0.
    set_tests_properties(${name} PROPERTIES FAIL_REGULAR_EXPRESSION "Unhandled (page fault|exception)|wine: Unhandled")
  endif()
  if(T_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS}")
  endif()
endfunction()

# Windows targets that tests load at run time (modules, libraries) sit in the docklet folder.
function(put_in_docklet_folder target)
  set_target_properties(${target} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${DOCKLET_OUTPUT_DIR}
    LIBRARY_OUTPUT_DIRECTORY ${DOCKLET_OUTPUT_DIR})
endfunction()

# add_dock_test(NAME sources... [LABELS ..] [TIMEOUT s])
# A Windows test executable with the stand-in dock linked in: the executable itself exports the host
# functions (as the real dock does from its own executable), so docklet code it links, or postwren.dll
# it loads, talks to the stand-in dock. Links GoogleTest's main.
function(add_dock_test name)
  cmake_parse_arguments(T "" "TIMEOUT" "LABELS;LIBRARIES" ${ARGN})
  add_executable(${name} ${T_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE dockhost_core docklet_win gtest gtest_main ${T_LIBRARIES})
  target_link_options(${name} PRIVATE -Wl,--kill-at)
  use_test_paths(${name})
  set(extra)
  if(T_TIMEOUT)
    list(APPEND extra TIMEOUT ${T_TIMEOUT})
  endif()
  if(T_LABELS)
    list(APPEND extra LABELS ${T_LABELS})
  endif()
  add_project_test(${name} ${name} ${extra})
  shares_the_desktop(${name})
endfunction()

# Windows tests find the build's outputs through these paths (see tests/support/test_paths.h).
function(use_test_paths target)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
  target_compile_definitions(${target} PRIVATE DOCKLET_OUTPUT_DIR="${DOCKLET_OUTPUT_DIR}"
                                               PROJECT_BINARY_DIR="${PROJECT_BINARY_DIR}"
                                               PROJECT_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
endfunction()

# check_module_imports(target ALLOWED dll... [NO_WINPTHREADS])
# After each link, fails the build when the module imports a DLL outside ALLOWED (or, with
# NO_WINPTHREADS, carries winpthreads): see check_module_imports.cmake.
function(check_module_imports target)
  cmake_parse_arguments(C "NO_WINPTHREADS" "" "ALLOWED" ${ARGN})
  find_program(MINGW_OBJDUMP NAMES i686-w64-mingw32-objdump objdump REQUIRED)
  find_program(MINGW_NM NAMES i686-w64-mingw32-nm nm REQUIRED)
  string(REPLACE ";" "," allowed "${C_ALLOWED}")
  set(no_winpthreads OFF)
  if(C_NO_WINPTHREADS)
    set(no_winpthreads ON)
  endif()
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${MINGW_OBJDUMP} -DNM=${MINGW_NM} -DFILE=$<TARGET_FILE:${target}>
            -DALLOWED=${allowed} -DNO_WINPTHREADS=${no_winpthreads}
            -P ${PROJECT_SOURCE_DIR}/cmake/check_module_imports.cmake
    VERBATIM)
endfunction()

# shares_the_desktop(test...)
# Tests that show windows (docklets, dialogs, message boxes, pop-up menus) run one at a time: every
# test of a run shares one X display, and a pop-up menu ends when a window of another test's process
# comes up meanwhile. (Every add_dock_test is one.)
function(shares_the_desktop)
  foreach(test ${ARGN})
    set_tests_properties(${test} PROPERTIES RESOURCE_LOCK desktop)
  endforeach()
endfunction()

# The Wine session (prefix, Xvfb, wineserver) as a ctest fixture: every test of the Windows build
# requires it, so `ctest -R name` alone starts and stops it around what it runs.
if(WIN32)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${PROJECT_SOURCE_DIR}/scripts/wine-run.sh ${CMAKE_BINARY_DIR})
  add_test(NAME wine_session_start
           COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/wine-session-fixture.sh start ${CMAKE_BINARY_DIR})
  set_tests_properties(wine_session_start PROPERTIES FIXTURES_SETUP wine_session TIMEOUT 600 LABELS wine)
  add_test(NAME wine_session_stop COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/wine-session-fixture.sh stop ${CMAKE_BINARY_DIR})
  set_tests_properties(wine_session_stop PROPERTIES FIXTURES_CLEANUP wine_session TIMEOUT 60 LABELS wine)
endif()

# require_wine_session(): every test of the calling folder (those added so far and later) requires the
# fixture wine_session. add_project_test calls it; folders that add Windows tests otherwise call it.
function(require_wine_session)
  get_property(deferred DIRECTORY PROPERTY WINE_SESSION_REQUIRED)
  if(NOT WIN32 OR deferred)
    return()
  endif()
  set_property(DIRECTORY PROPERTY WINE_SESSION_REQUIRED ON)
  # At the end of the folder, after its own set_tests_properties calls, which would replace the list.
  cmake_language(DEFER CALL require_wine_session_of_folder)
endfunction()

function(require_wine_session_of_folder)
  get_property(tests DIRECTORY PROPERTY TESTS)
  foreach(test ${tests})
    set_property(TEST ${test} APPEND PROPERTY FIXTURES_REQUIRED wine_session)
  endforeach()
endfunction()

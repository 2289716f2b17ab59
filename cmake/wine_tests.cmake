# add_project_test(NAME target [ARGS ...] [LABELS ...])
# Registers one test executable with ctest. In the Windows build ctest runs it through the crosscompiling
# emulator (wine) in the environment scripts/dev.sh prepares (prefix, display, wineserver).
function(add_project_test name target)
  cmake_parse_arguments(T "" "TIMEOUT" "ARGS;LABELS" ${ARGN})
  add_test(NAME ${name} COMMAND ${target} ${T_ARGS})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT})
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

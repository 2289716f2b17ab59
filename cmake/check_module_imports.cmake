# Run by check_module_imports() after a module is linked (cmake -P): fails the build when FILE imports a
# DLL outside ALLOWED (comma-separated), so the module loads from a docklet folder on its own; and, with
# NO_WINPTHREADS, when it contains winpthreads, which comes with libstdc++ or libgcc's unwinder in a
# -static DLL and leaves an Event and a Thread handle behind on every load and unload of the library.
cmake_minimum_required(VERSION 3.20)
execute_process(COMMAND ${OBJDUMP} -p ${FILE} OUTPUT_VARIABLE dump RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cannot inspect ${FILE}")
endif()
string(REPLACE "," ";" allowed "${ALLOWED}")
string(REGEX MATCHALL "DLL Name: [^\r\n]+" names "${dump}")
foreach(entry IN LISTS names)
  string(REPLACE "DLL Name: " "" name "${entry}")
  string(STRIP "${name}" name)
  string(TOLOWER "${name}" lower)
  if(NOT lower IN_LIST allowed)
    message(FATAL_ERROR "${FILE} imports ${name}, which is not a system DLL")
  endif()
endforeach()
if(NO_WINPTHREADS)
  execute_process(COMMAND ${NM} ${FILE} OUTPUT_VARIABLE symbols RESULT_VARIABLE nm_status)
  if(NOT nm_status EQUAL 0)
    message(FATAL_ERROR "cannot list the symbols of ${FILE}")
  endif()
endif()
if(NO_WINPTHREADS AND symbols MATCHES "[ \t]T _+pthread_")
  message(FATAL_ERROR "${FILE} contains winpthreads (from the C++ runtime or the unwinder): it would leak "
                      "handles on every load and unload")
endif()

# Fails the build when FILE (a module; ALLOWED: the DLLs it may import, comma-separated) imports a DLL that Windows does not ship, or contains winpthreads.
# winpthreads comes with libstdc++ or libgcc's unwinder in a -static DLL and leaves an Event and a
# Thread handle behind on every load and unload of the library.
cmake_minimum_required(VERSION 3.20)
execute_process(COMMAND ${OBJDUMP} -p ${FILE} OUTPUT_VARIABLE dump RESULT_VARIABLE status)
execute_process(COMMAND ${NM} ${FILE} OUTPUT_VARIABLE symbols RESULT_VARIABLE nm_status)
if(NOT status EQUAL 0 OR NOT nm_status EQUAL 0)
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
if(symbols MATCHES "[ \t]T _+pthread_")
  message(FATAL_ERROR "${FILE} contains winpthreads (from the C++ runtime or the unwinder): it would leak "
                      "handles on every load and unload")
endif()

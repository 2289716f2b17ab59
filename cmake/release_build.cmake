# The shipped build (CMAKE_BUILD_TYPE Release, made by scripts/dev.sh release): optimised like the
# tested build (-O2), with debug information that packaging/ splits off before it ships, and nothing in
# the modules that depends on where or when they were built, so that two builds of one commit are
# byte-identical.
if(WIN32)
  set(CMAKE_C_FLAGS_RELEASE "-O2 -g -DNDEBUG")
  set(CMAKE_CXX_FLAGS_RELEASE "-O2 -g -DNDEBUG")
  # Source and build folders appear as /postwren and /postwren/build in file names, __FILE__ and debug
  # information (a debugger finds the sources with: set substitute-path /postwren <checkout>). GCC tries
  # the last map first: the build folder may lie inside the source folder.
  add_compile_options(
    "$<$<AND:$<CONFIG:Release>,$<COMPILE_LANGUAGE:C,CXX>>:-ffile-prefix-map=${PROJECT_SOURCE_DIR}=/postwren>"
    "$<$<AND:$<CONFIG:Release>,$<COMPILE_LANGUAGE:C,CXX>>:-ffile-prefix-map=${CMAKE_BINARY_DIR}=/postwren/build>")
  # No link time in the PE header and export table (objcopy in packaging/ is told the same).
  add_link_options("$<$<CONFIG:Release>:-Wl,--no-insert-timestamp>")
endif()

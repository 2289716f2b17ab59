# The product's version reaches the code and the modules from the one place it is written (project()
# VERSION in the top CMakeLists.txt):
#   product_version             interface target: include "product_version.h" (POSTWREN_VERSION_TEXT, ...)
#   add_version_resource(target "description")
#                               gives a module a VERSIONINFO resource (file and product version,
#                               description, original file name) and the header for its other resources
set(version_patch 0)
if(PROJECT_VERSION_PATCH)
  set(version_patch ${PROJECT_VERSION_PATCH})
endif()
set(PRODUCT_VERSION_INCLUDE_DIR ${CMAKE_BINARY_DIR}/generated/product_version)
configure_file(${CMAKE_CURRENT_LIST_DIR}/product_version.h.in ${PRODUCT_VERSION_INCLUDE_DIR}/product_version.h @ONLY)
unset(version_patch)

add_library(product_version INTERFACE)
target_include_directories(product_version INTERFACE ${PRODUCT_VERSION_INCLUDE_DIR})

# One generated resource script per module, linked beside whatever other resources the module has
# (GNU ld merges the .rsrc sections of several resource objects into one resource tree).
function(add_version_resource target description)
  set(template ${PROJECT_SOURCE_DIR}/cmake/module_version.rc.in)
  set(configured ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc.in)
  set(script ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc)
  configure_file(${template} ${configured} @ONLY)
  # The file name comes from the target itself, whatever its prefix, name and suffix.
  file(GENERATE OUTPUT ${script} INPUT ${configured})
  target_sources(${target} PRIVATE ${script})
  target_link_libraries(${target} PRIVATE product_version)
endfunction()

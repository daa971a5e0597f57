# tidewisp_host_tool(<property> <variable> <tool>): where a build-time tool comes from, decided
# once for every tool. A host-built <tool> named by the cache variable <variable> is used as it
# is (cross builds must name one, since they cannot run what they build); otherwise the caller
# builds the target <tool>. The global property <property> holds what COMMAND and DEPENDS take:
# the file, or the target.
include_guard(GLOBAL)

function(tidewisp_host_tool property variable tool)
  set(${variable} "" CACHE FILEPATH "Host-built ${tool} to use instead of building one")
  if(${variable})
    set_property(GLOBAL PROPERTY ${property} "${${variable}}")
  elseif(CMAKE_CROSSCOMPILING)
    message(FATAL_ERROR "Cross-compiling: set ${variable} to a host-built ${tool}")
  else()
    set_property(GLOBAL PROPERTY ${property} ${tool})
  endif()
endfunction()

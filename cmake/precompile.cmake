# Headers parsed once a target rather than once a file: the standard headers most of our
# files include (a file's share of its build time is mostly theirs), and the target's own
# heavy ones. ccache caches objects built with a precompiled header only when told that
# the header's own timestamps and macros may be ignored (its content is still hashed);
# Clang stamps its header with the time it was built, which would make each object a miss.
set(TESSERAE_STD_HEADERS <algorithm> <cmath> <cstdint> <cstring> <filesystem> <functional> <memory> <optional>
  <span> <string> <string_view> <unordered_map> <utility> <vector>)
function(tesserae_precompile target)
  target_precompile_headers(${target} PRIVATE ${TESSERAE_STD_HEADERS} ${ARGN})
  get_target_property(launcher ${target} CXX_COMPILER_LAUNCHER)
  if(launcher MATCHES "ccache")
    if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
      target_compile_options(${target} PRIVATE "SHELL:-Xclang -fno-pch-timestamp")
    endif()
    set_target_properties(${target} PROPERTIES CXX_COMPILER_LAUNCHER
      "${CMAKE_COMMAND};-E;env;CCACHE_SLOPPINESS=pch_defines,time_macros;${launcher}")
  endif()
endfunction()

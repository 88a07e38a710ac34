# tesserae_layer(<target> <folder> [PUBLIC libs...] [PRIVATE libs...] [EXCLUDE <regex>])
#
# A static library of every .cpp under <folder> (globbed, so a new file needs no edit
# here). Its headers are reachable as "<folder>/x.h" only by this library and by what
# links it: the include path holds build/layers/<target>/, where <folder> is a link to
# the source folder, and the source root itself is on no library's include path.
if(TESSERAE_FUZZ)
  # Coverage for libFuzzer in the libraries the fuzzers feed, and nowhere else. With
  # TESSERAE_SANITIZE too, one build serves the tests and the fuzzers (CI's sanitizer
  # pass): the hooks do nothing without libFuzzer. Clang 14 cannot compile our coroutines
  # with coverage and -fsanitize=function, the one UBSan check left out of these two. A
  # library of its own, linked after the flags, so its options come after theirs.
  add_library(tesserae_fuzz_coverage INTERFACE)
  target_compile_options(tesserae_fuzz_coverage INTERFACE -fsanitize=fuzzer-no-link -fno-sanitize=function)
endif()

function(tesserae_layer target folder)
  cmake_parse_arguments(ARG "" "EXCLUDE" "PUBLIC;PRIVATE" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${folder}/*.cpp)
  if(ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "${ARG_EXCLUDE}")
  endif()
  add_library(${target} STATIC ${sources})
  set(root ${PROJECT_BINARY_DIR}/layers/${target})
  get_filename_component(parent ${root}/${folder} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  if(NOT EXISTS ${root}/${folder})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
  endif()
  target_include_directories(${target} PUBLIC ${root})
  target_link_libraries(${target} PUBLIC tesserae_flags ${ARG_PUBLIC} PRIVATE ${ARG_PRIVATE})
  if(TESSERAE_FUZZ)
    target_link_libraries(${target} PRIVATE tesserae_fuzz_coverage)
  endif()
  tesserae_precompile(${target})
endfunction()

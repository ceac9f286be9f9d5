# libFuzzer targets (WAVEGEN_FUZZ=ON, clang). Convention, so that a new target
# needs no edit here: <folder>/fuzz/<Name>Fuzz.cpp defines LLVMFuzzerTestOneInput
# and becomes the program <Name>Fuzz in <build>/fuzz/, linked against wavegen_lib
# and wavegen_testsupport; its committed seeds lie in <folder>/fuzz/seeds/<Name>/.
# The CTest test fuzz.<Name> (label fuzz) runs every seed once; tools/fuzz.sh
# fuzzes all targets side by side for FUZZ_SECONDS each.
set(_fuzz_sources)
file(GLOB _top LIST_DIRECTORIES true ${CMAKE_SOURCE_DIR}/*)
foreach(dir ${_top})
  get_filename_component(leaf ${dir} NAME)
  # Skip hidden folders and build trees inside the checkout.
  if(NOT IS_DIRECTORY ${dir} OR leaf MATCHES "^\\." OR EXISTS ${dir}/CMakeCache.txt)
    continue()
  endif()
  file(GLOB_RECURSE found CONFIGURE_DEPENDS ${dir}/*Fuzz.cpp)
  list(FILTER found INCLUDE REGEX "/fuzz/[^/]+Fuzz\\.cpp$")
  list(APPEND _fuzz_sources ${found})
endforeach()

set(_fuzz_names)
# libFuzzer checks for leaks after each input that allocated more than it
# freed, while Qt's platform objects and font caches still hang off the
# application, as the test main does. The check at exit would see Qt's
# teardown, which only full allocation stacks (an unwind per allocation,
# most of an input's time) match to its suppressions: it is left out.
# tools/fuzz.sh reads the same options from fuzz/asan-options for its runs.
set(_fuzz_asan_options "detect_leaks=1:leak_check_at_exit=0")
file(WRITE ${CMAKE_BINARY_DIR}/fuzz/asan-options "${_fuzz_asan_options}\n")
set(_fuzz_list "")
foreach(src ${_fuzz_sources})
  get_filename_component(file ${src} NAME_WE)
  string(REGEX REPLACE "Fuzz$" "" name ${file})
  get_filename_component(fuzzdir ${src} DIRECTORY)
  if(name IN_LIST _fuzz_names)
    message(FATAL_ERROR "two fuzz targets named ${file}: ${src}")
  endif()
  list(APPEND _fuzz_names ${name})
  add_executable(${file} ${src})
  set_target_properties(${file} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  target_link_libraries(${file} PRIVATE wavegen_lib wavegen_testsupport)
  target_compile_definitions(${file} PRIVATE WAVEGEN_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  wavegen_pch_reuse(${file} wavegen_testsupport)
  target_link_options(${file} PRIVATE -fsanitize=fuzzer)
  set(seeds ${fuzzdir}/seeds/${name})
  add_test(NAME fuzz.${name} COMMAND ${file} -runs=0 ${seeds})
  set_tests_properties(fuzz.${name} PROPERTIES LABELS fuzz TIMEOUT ${WAVEGEN_TEST_TIMEOUT}
                       ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ASAN_OPTIONS=${_fuzz_asan_options}")
  # One line per target for tools/fuzz.sh: name, program, seed folder.
  string(APPEND _fuzz_list "${name}\t$<TARGET_FILE:${file}>\t${seeds}\n")
endforeach()
file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/fuzz/targets.tsv CONTENT "${_fuzz_list}")
list(LENGTH _fuzz_names _n)
message(STATUS "fuzz targets (${_n}): ${_fuzz_names}")

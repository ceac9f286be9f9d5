# Sources of a folder are globbed so that adding a file needs no edit here.
# Tests live in <folder>/tests/, fuzz targets in <folder>/fuzz/; neither is part of the library.
# The filter sees paths below the source root only, so a checkout that lies
# under a folder named tests, abi or fuzz still builds its library.
# (Script mode, where its test runs, cannot re-glob at build time.)
if(CMAKE_SCRIPT_MODE_FILE)
  set(_wavegen_glob_depends)
else()
  set(_wavegen_glob_depends CONFIGURE_DEPENDS)
endif()
function(wavegen_folder_sources out)
  set(all)
  foreach(folder ${ARGN})
    file(GLOB_RECURSE found RELATIVE ${CMAKE_SOURCE_DIR} ${_wavegen_glob_depends}
         ${CMAKE_SOURCE_DIR}/${folder}/*.cpp ${CMAKE_SOURCE_DIR}/${folder}/*.h
         ${CMAKE_SOURCE_DIR}/${folder}/*.qrc)
    list(FILTER found EXCLUDE REGEX "(^|/)(tests|abi|fuzz)/")
    list(TRANSFORM found PREPEND ${CMAKE_SOURCE_DIR}/)
    list(APPEND all ${found})
  endforeach()
  set(${out} ${all} PARENT_SCOPE)
endfunction()
# The tests' own code needs no full optimisation, and -O2 costs most of their
# compile time: gcc's -Og keeps them debuggable in two thirds of the time, and
# the AddressSanitizer build takes -O1, as its makers advise, in about half.
# The library they test keeps the configuration's flags; so do the
# ThreadSanitizer and armhf builds, whose tests run slower uninlined.
function(wavegen_test_optimisation target)
  if(NOT CMAKE_BUILD_TYPE STREQUAL "RelWithDebInfo")
    return()
  endif()
  if(WAVEGEN_SANITIZE)
    target_compile_options(${target} PRIVATE -O1)
  elseif(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND NOT WAVEGEN_TSAN AND NOT CMAKE_CROSSCOMPILING)
    target_compile_options(${target} PRIVATE -Og)
  endif()
endfunction()
# One GoogleTest program per folder: <folder>_tests, its tests labelled with the
# lower-case folder name (ctest -L core) for the runs of tools/test.sh.
# Emulated and sanitized builds raise WAVEGEN_TEST_TIMEOUT.
set(WAVEGEN_TEST_TIMEOUT 120 CACHE STRING "Time-out of one test in seconds")
# A portmapper test may first wait for those of other runs on the host (CI runs
# three builds' tests at once), so its time-out holds theirs too.
math(EXPR WAVEGEN_PORTMAPPER_TEST_TIMEOUT "${WAVEGEN_TEST_TIMEOUT} * 3")
# A heavy test moves hundreds of MB through the links and the wave memory: 30 s
# on a quiet machine, past 120 s while the other builds' tests run beside it.
math(EXPR WAVEGEN_HEAVY_TEST_TIMEOUT "${WAVEGEN_TEST_TIMEOUT} * 5")
function(wavegen_folder_tests)
  include(GoogleTest)
  foreach(folder ${ARGN})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS
         ${CMAKE_SOURCE_DIR}/${folder}/tests/*.cpp ${CMAKE_SOURCE_DIR}/${folder}/tests/*.h
         ${CMAKE_SOURCE_DIR}/${folder}/tests/*.qrc)
    if(found)
      string(TOLOWER ${folder} name)
      add_executable(${name}_tests ${found})
      target_link_libraries(${name}_tests PRIVATE wavegen_testsupport GTest::gmock)
      target_compile_definitions(${name}_tests PRIVATE WAVEGEN_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
      wavegen_pch_reuse(${name}_tests wavegen_testsupport)
      wavegen_test_optimisation(${name}_tests)
      # Test files batch like the library's sources (see WAVEGEN_UNITY).
      if(WAVEGEN_UNITY)
        set_target_properties(${name}_tests PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
        # A fixture in an anonymous namespace is fine in its own file; gcc
        # takes an included file for a header and warns.
        if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
          target_compile_options(${name}_tests PRIVATE -Wno-subobject-linkage)
        endif()
      endif()
      # Tests that use the host's portmapper (a name with "Portmapper") take it one at a
      # time: CTest's lock within a run, their fixture's lock across the host.
      # Tests named "Heavy" (hundreds of MB, seconds) carry the label heavy in place
      # of their folder's, so the folder's label leaves them out; they run one at a time.
      gtest_discover_tests(${name}_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                           TEST_FILTER "-*Portmapper*:*Heavy*"
                           PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT ${WAVEGEN_TEST_TIMEOUT}
                                      LABELS ${name})
      gtest_discover_tests(${name}_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 TEST_FILTER "*Heavy*"
                           TEST_LIST ${name}_heavy_tests
                           PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT ${WAVEGEN_HEAVY_TEST_TIMEOUT}
                                      LABELS heavy RESOURCE_LOCK heavy)
      gtest_discover_tests(${name}_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 TEST_FILTER "*Portmapper*"
                           TEST_LIST ${name}_portmapper_tests
                           PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT ${WAVEGEN_PORTMAPPER_TEST_TIMEOUT}
                                      LABELS ${name} RESOURCE_LOCK portmapper)
    endif()
  endforeach()
endfunction()

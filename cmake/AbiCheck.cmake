# Packed wire and file records must keep their layout on the 32-bit ARM board.
# The test abi_arm32 finds, when it runs, every header that holds a packed
# record or a layout assert and compiles them all with Debian's
# arm-linux-gnueabihf cross compiler (core/abi/Arm32Check.cpp), so their
# static_asserts run for the 32-bit ARM ABI too. A new record needs no edit here.
# Included by the build it adds the test; run with -P it does the check.
set(_abi_folders platform Param core functions shell remote mediaflash tools)
set(_abi_markers "#pragma pack|__attribute__\\(\\(packed|static_assert\\(offsetof|static_assert\\(sizeof")

if(NOT CMAKE_SCRIPT_MODE_FILE)
  find_program(ARM_CXX arm-linux-gnueabihf-g++ REQUIRED)
  # Qt for armhf (Debian multiarch), for record headers that need Qt types.
  set(_arm_qt /usr/include/arm-linux-gnueabihf/qt5)
  add_test(NAME abi_arm32
           COMMAND ${CMAKE_COMMAND} -DARM_CXX=${ARM_CXX} -DSOURCE_DIR=${CMAKE_SOURCE_DIR}
                   -DBINARY_DIR=${CMAKE_BINARY_DIR} -DARM_QT=${_arm_qt} -P ${CMAKE_CURRENT_LIST_FILE})
  set_tests_properties(abi_arm32 PROPERTIES LABELS abi)
  return()
endif()

set(_headers)
foreach(folder ${_abi_folders})
  file(GLOB_RECURSE found ${SOURCE_DIR}/${folder}/*.h)
  foreach(h ${found})
    file(STRINGS ${h} hits REGEX "${_abi_markers}" LIMIT_COUNT 1)
    if(hits)
      file(RELATIVE_PATH rel ${SOURCE_DIR} ${h})
      list(APPEND _headers ${rel})
    endif()
  endforeach()
endforeach()
if(NOT _headers)
  message(FATAL_ERROR "no header with a packed record found")
endif()
set(_list "// Written by cmake/AbiCheck.cmake: every header with a packed record.\n")
foreach(h ${_headers})
  string(APPEND _list "#include \"${h}\"\n")
endforeach()
set(_dir ${BINARY_DIR}/abi)
file(WRITE ${_dir}/AbiHeaders.inc "${_list}")
set(_qt)
if(IS_DIRECTORY ${ARM_QT})
  foreach(m "" QtCore QtGui QtWidgets QtNetwork QtDBus)
    list(APPEND _qt -I${ARM_QT}/${m})
  endforeach()
endif()
execute_process(COMMAND ${ARM_CXX} -std=c++17 -fsyntax-only -fPIC -Wall -Werror -I${SOURCE_DIR}
                        -I${BINARY_DIR}/generated -I${_dir} ${_qt} ${SOURCE_DIR}/core/abi/Arm32Check.cpp
                RESULT_VARIABLE rc)
list(LENGTH _headers n)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "32-bit ARM layout check failed over ${n} headers")
endif()
message(STATUS "32-bit ARM layout holds for ${n} headers: ${_headers}")

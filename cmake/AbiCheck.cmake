# Packed wire and file records must keep their layout on the 32-bit ARM board.
# The headers listed in core/abi/Arm32Check.cpp are compiled with Debian's
# arm-linux-gnueabihf cross compiler; their static_asserts do the checking.
find_program(ARM_CXX arm-linux-gnueabihf-g++)
if(ARM_CXX)
  add_test(NAME abi_arm32
           COMMAND ${ARM_CXX} -std=c++17 -fsyntax-only -Wall -I${CMAKE_SOURCE_DIR}
                   -I${CMAKE_BINARY_DIR}/generated ${CMAKE_SOURCE_DIR}/core/abi/Arm32Check.cpp)
else()
  message(WARNING "arm-linux-gnueabihf-g++ not found: the 32-bit ARM layout check is skipped")
endif()

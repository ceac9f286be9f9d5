# The build stamp is fixed at configure time from the commit date, so identical
# sources give identical stamps (and records saved by one build load in the next
# build of the same commit). Form: "Mmm dd yyyy" and "hh:mm:ss", as the compiler's
# own date and time texts.
set(_stamp_epoch "")
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(_stamp_epoch $ENV{SOURCE_DATE_EPOCH})
else()
  find_package(Git QUIET)
  if(GIT_FOUND)
    execute_process(COMMAND ${GIT_EXECUTABLE} log -1 --format=%ct
                    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
                    OUTPUT_VARIABLE _stamp_epoch OUTPUT_STRIP_TRAILING_WHITESPACE
                    ERROR_QUIET RESULT_VARIABLE _git_rc)
    if(NOT _git_rc EQUAL 0)
      set(_stamp_epoch "")
    endif()
  endif()
endif()
if(_stamp_epoch STREQUAL "")
  set(_stamp_epoch 1767225600) # 2026-01-01 00:00:00 UTC
endif()
set(ENV{SOURCE_DATE_EPOCH} ${_stamp_epoch})
string(TIMESTAMP _month "%m" UTC)
string(TIMESTAMP _day "%d" UTC)
string(TIMESTAMP WAVEGEN_BUILD_YEAR "%Y" UTC)
string(TIMESTAMP WAVEGEN_BUILD_TIME "%H:%M:%S" UTC)
set(_months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
math(EXPR _mi "${_month} - 1")
list(GET _months ${_mi} WAVEGEN_BUILD_MONTH)
math(EXPR _d "${_day} + 0")
if(_d LESS 10)
  set(_d " ${_d}")
endif()
set(WAVEGEN_BUILD_DATE "${WAVEGEN_BUILD_MONTH} ${_d} ${WAVEGEN_BUILD_YEAR}")
configure_file(${CMAKE_SOURCE_DIR}/cmake/BuildStamp.h.in ${CMAKE_BINARY_DIR}/generated/BuildStamp.h @ONLY)

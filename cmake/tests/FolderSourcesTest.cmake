# cmake -DBINARY_DIR=<dir> -P FolderSourcesTest.cmake
# wavegen_folder_sources over a small tree that lies below folders named
# tests, fuzz and abi: the library keeps its sources, and only the folders of
# those names inside the tree are left out.
set(root ${BINARY_DIR}/folder-sources-test/tests/fuzz/abi/checkout)
file(REMOVE_RECURSE ${BINARY_DIR}/folder-sources-test)
foreach(f core/A.cpp core/A.h core/sub/B.cpp core/tests/T.cpp core/fuzz/F.cpp core/abi/X.cpp
          core/sub/tests/U.cpp core/contests/C.cpp)
  file(WRITE ${root}/${f} "")
endforeach()
set(CMAKE_SOURCE_DIR ${root})
include(${CMAKE_CURRENT_LIST_DIR}/../Folders.cmake)
wavegen_folder_sources(found core)
list(TRANSFORM found REPLACE "^${root}/" "")
list(SORT found)
set(expected core/A.cpp core/A.h core/contests/C.cpp core/sub/B.cpp)
if(NOT found STREQUAL expected)
  message(FATAL_ERROR "folder sources: got '${found}', expected '${expected}'")
endif()
file(REMOVE_RECURSE ${BINARY_DIR}/folder-sources-test)
message(STATUS "folder sources: ${found}")

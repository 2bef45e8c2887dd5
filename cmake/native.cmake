# Native build: the stand-in program links the plug-in and calls its exports directly.
add_executable(finale-standin host/program/main.cpp host/program/nativeplugin.cpp)
target_link_libraries(finale-standin PRIVATE zk_host zk_plugin)

if(ZK_BUILD_TESTS)
  enable_testing()
  add_subdirectory(tests)
endif()

add_subdirectory(${CMAKE_SOURCE_DIR}/bench ${CMAKE_BINARY_DIR}/bench)

# tinyxml2: Debian's library natively; for the Windows build, Debian's source package compiled
# with the cross compiler (scripts/fetch-tinyxml2-source.sh unpacks it).
if(WIN32)
  set(ZK_TINYXML2_SOURCE_DIR "" CACHE PATH "Unpacked tinyxml2 source package")
  if(NOT EXISTS "${ZK_TINYXML2_SOURCE_DIR}/tinyxml2.cpp")
    message(FATAL_ERROR "Set ZK_TINYXML2_SOURCE_DIR to the unpacked tinyxml2 sources "
                        "(scripts/fetch-tinyxml2-source.sh)")
  endif()
  add_library(zk_tinyxml2 STATIC ${ZK_TINYXML2_SOURCE_DIR}/tinyxml2.cpp)
  target_include_directories(zk_tinyxml2 SYSTEM PUBLIC ${ZK_TINYXML2_SOURCE_DIR})
  target_compile_options(zk_tinyxml2 PRIVATE -w)
else()
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(TINYXML2 REQUIRED IMPORTED_TARGET tinyxml2)
  add_library(zk_tinyxml2 INTERFACE)
  target_link_libraries(zk_tinyxml2 INTERFACE PkgConfig::TINYXML2)
endif()

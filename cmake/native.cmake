# The plug-in module's resources: the description, the resource script written from it and
# the stand-in's copy of them.
add_library(zk_resources STATIC resources/taskdialog.cpp resources/resourcescript.cpp
                                resources/standinmodule.cpp)
target_include_directories(zk_resources PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(zk_resources PUBLIC zk_platform)

# The Windows build compiles the committed resources/zklamello.rc; this rewrites it.
add_executable(zk-resource-script resources/writescript/main.cpp)
target_link_libraries(zk-resource-script PRIVATE zk_resources)
add_custom_target(resource-script
                  COMMAND zk-resource-script ${CMAKE_SOURCE_DIR}/resources/zklamello.rc
                  COMMENT "Writing resources/zklamello.rc")

# Native build: the stand-in program links the plug-in and calls its exports directly.
add_executable(finale-standin host/program/main.cpp host/program/nativeplugin.cpp)
target_link_libraries(finale-standin PRIVATE zk_host zk_plugin zk_resources)

# Each layer of the plug-in, linked whole with only the layers it uses.
foreach(layer IN LISTS ZK_PLUGIN_LAYERS)
  add_executable(${layer}_check ${CMAKE_SOURCE_DIR}/cmake/layercheck.cpp)
  target_link_libraries(${layer}_check PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${layer}>")
endforeach()

if(ZK_BUILD_TESTS)
  enable_testing()
  add_subdirectory(tests)
endif()

add_subdirectory(${CMAKE_SOURCE_DIR}/bench ${CMAKE_BINARY_DIR}/bench)

# The MusicXML bridge: scores in and out of the host stand-in (native only).
find_package(PkgConfig REQUIRED)
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
# libxml2 reads scores piece by piece; tinyxml2 prints them and parses small fragments.
pkg_check_modules(LIBXML2 REQUIRED IMPORTED_TARGET libxml-2.0)
zk_sources(musicxml_sources host/musicxml)
add_library(zk_musicxml STATIC ${musicxml_sources})
target_include_directories(zk_musicxml PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(zk_musicxml PUBLIC zk_host zk_tinyxml2 PkgConfig::LIBZIP PkgConfig::LIBXML2)

# The zklamello command.
zk_sources(cli_sources cli)
add_executable(zklamello ${cli_sources})
# It opens the plug-in's task window in the host stand-in and drives it as a user would.
target_link_libraries(zklamello PRIVATE zk_musicxml zk_plugin zk_resources)
# `serve` answers on threads of its own and hands out the page and the Verovio toolkit.
find_package(Threads REQUIRED)
find_package(nlohmann_json REQUIRED)
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
target_link_libraries(zklamello PRIVATE Threads::Threads nlohmann_json::nlohmann_json
                      PkgConfig::HTTPLIB)
set(ZK_NODE_DIR "${CMAKE_SOURCE_DIR}/build/node" CACHE PATH "Where scripts/setup.sh installs Verovio")
target_compile_definitions(zklamello PRIVATE
  ZK_WEB_DIR="${CMAKE_SOURCE_DIR}/web"
  ZK_VEROVIO_TOOLKIT="${ZK_NODE_DIR}/node_modules/verovio/dist/verovio-toolkit-wasm.js")

if(ZK_FUZZ)
  add_subdirectory(${CMAKE_SOURCE_DIR}/fuzz ${CMAKE_BINARY_DIR}/fuzz)
endif()

# Windows build: the plug-in DLL zklamello.fxt and the host stand-in FINALE.EXE that loads it.
# Both link the C++ run-time and its thread library statically, so they run on Windows (and Wine)
# with the system DLLs alone.
add_link_options(-static)

enable_language(RC)

# Every object of every layer: an object that nothing references still belongs in the module.
# The resource script is written from resources/taskdialog.cpp by the native build (target
# resource-script).
add_library(zklamello SHARED ${CMAKE_SOURCE_DIR}/shell/zklamello.def
                             ${CMAKE_SOURCE_DIR}/resources/zklamello.rc)
foreach(layer IN LISTS ZK_PLUGIN_LAYERS)
  target_sources(zklamello PRIVATE $<TARGET_OBJECTS:${layer}>)
endforeach()
target_link_libraries(zklamello PRIVATE zk_plugin)
# Finale looks for "<name>.fxt" and the seven plain names of the module definition.
set_target_properties(zklamello PROPERTIES PREFIX "" SUFFIX ".fxt" OUTPUT_NAME zklamello)

# The host's FX_ functions are exported by name from the executable, where the plug-in's
# GetModuleHandleA("FINALE.EXE") finds them.
add_executable(finale_exe host/program/main.cpp host/program/windowsplugin.cpp)
target_link_libraries(finale_exe PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,zk_host>")
set_target_properties(finale_exe PROPERTIES OUTPUT_NAME FINALE SUFFIX ".EXE")
add_dependencies(finale_exe zklamello)

if(ZK_BUILD_TESTS)
  add_subdirectory(tests/wine)
endif()

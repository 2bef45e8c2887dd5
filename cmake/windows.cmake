# Windows build: the plug-in DLL zklamello.fxt and the host stand-in FINALE.EXE that loads it.
# Both link the C++ run-time and its thread library statically, so they run on Windows (and Wine)
# with the system DLLs alone.
add_link_options(-static)

# MinGW GCC 12 in release builds reports overlapping copies inside std::string's operator+ of a
# literal and a temporary (a false positive of -Wrestrict); the host's score printer does that.
target_compile_options(zk_host PRIVATE -Wno-restrict)

# Whole archives: an object that nothing references still belongs in the module.
add_library(zklamello SHARED ${CMAKE_SOURCE_DIR}/shell/zklamello.def)
target_link_libraries(zklamello PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,zk_plugin>")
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

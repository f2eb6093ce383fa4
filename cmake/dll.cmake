# truv.dll, its import library libtruv.dll.a, and the package that `cmake --install` makes of them.

add_library(truv SHARED $<TARGET_OBJECTS:truv_objects> resources/truv.rc)
add_dependencies(truv fax_tables)
set_source_files_properties(resources/truv.rc PROPERTIES
  INCLUDE_DIRECTORIES ${resource_folder} OBJECT_DEPENDS "${fax_tables}")
set_target_properties(truv PROPERTIES PREFIX "")
target_link_libraries(truv PRIVATE PNG::PNG)
target_link_options(truv PRIVATE LINKER:--kill-at LINKER:--no-insert-timestamp)

if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  # Callers refer to TR_Name@8 while the DLL exports TR_Name. The import library that the linker writes lacks
  # the decorated names, so it is replaced by one made from the export directives in the objects.
  add_custom_command(TARGET truv POST_BUILD
    COMMAND ${CMAKE_DLLTOOL} --kill-at --dllname $<TARGET_FILE_NAME:truv>
            --output-lib $<TARGET_LINKER_FILE:truv> $<TARGET_OBJECTS:truv_objects>
    COMMAND_EXPAND_LISTS VERBATIM)
endif()

include(CMakePackageConfigHelpers)
write_basic_package_version_file(truv-config-version.cmake COMPATIBILITY SameMajorVersion)
install(TARGETS truv EXPORT truv INCLUDES DESTINATION include)
install(DIRECTORY include/ DESTINATION include)
install(EXPORT truv NAMESPACE truv:: FILE truv-config.cmake DESTINATION lib/cmake/truv)
install(FILES ${PROJECT_BINARY_DIR}/truv-config-version.cmake DESTINATION lib/cmake/truv)

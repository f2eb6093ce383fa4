# truv.dll and its import library, libtruv.dll.a.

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

# The repair tool: the restore on real files, and the dialogs run for real (the built program
# started from the test drive, and the dialog class in a copy of the test run from there too).
quarn_add_wine_test(NAME repair_tool_test DRIVE Q
  SOURCES
    repair_tool/restore_test.cpp
    repair_tool/backup_files_test.cpp
    repair_tool/dialog_test.cpp
    repair_tool/dialog_in_process_test.cpp
    repair_tool/resources_test.cpp
    ${QUARN_REPAIR_TOOL_RC}
  LIBS repair_tool_core
  DEPENDS QuarnRepairTool)
target_include_directories(repair_tool_test PRIVATE ${QUARN_REPAIR_TOOL_RC_INCLUDES} ${CMAKE_CURRENT_SOURCE_DIR}/repair_tool)
target_compile_definitions(repair_tool_test PRIVATE
  QUARN_REPAIR_TOOL_EXE="$<TARGET_FILE:QuarnRepairTool>")
# R: a 1 MB tmpfs drive for the disk-full case (left unmapped when it cannot be mounted).
set_property(TEST repair_tool_test APPEND PROPERTY ENVIRONMENT
  QUARN_TEST_SMALL_DRIVE=R QUARN_TEST_SMALL_SIZE=1m)

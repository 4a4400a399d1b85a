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
  QUARN_REPAIR_TOOL_EXE="$<TARGET_FILE:QuarnRepairTool>"
  QUARN_REPAIR_TOOL_X86_EXE="${CMAKE_BINARY_DIR}/x86-tool/repair_tool/QuarnRepairTool.exe")

# The shipped 32-bit repair tool, configured with the x86 toolchain and built beside the tests
# (only that program), so that its resources can be read as they ship. Nothing of it runs.
include(ExternalProject)
ExternalProject_Add(quarn_x86_repair_tool
  SOURCE_DIR ${PROJECT_SOURCE_DIR}
  BINARY_DIR ${CMAKE_BINARY_DIR}/x86-tool
  CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/toolchain-x86.cmake
             -DCMAKE_BUILD_TYPE=Release -DQUARN_TESTS=OFF
  BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> --target QuarnRepairTool
  INSTALL_COMMAND ""
  BUILD_ALWAYS ON)
add_dependencies(repair_tool_test quarn_x86_repair_tool)
# R: a 1 MB tmpfs drive for the disk-full case (left unmapped when it cannot be mounted).
set_property(TEST repair_tool_test APPEND PROPERTY ENVIRONMENT
  QUARN_TEST_SMALL_DRIVE=R QUARN_TEST_SMALL_SIZE=1m)

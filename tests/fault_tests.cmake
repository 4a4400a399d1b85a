# Faults and hostile input: the relocated role's command line fuzzed in-process, the removal worker
# on deep, foreign-named and over-long trees, the repair tool against held, full and missing
# backups (W:, with a small tmpfs drive Y:); Uninstall.exe end to end against hostile tails, links
# and twenty runs in a row (X:).
add_executable(share_holder WIN32 ${CMAKE_CURRENT_SOURCE_DIR}/fault/share_holder.cpp)
target_link_options(share_holder PRIVATE -municode)
target_link_libraries(share_holder PRIVATE shell32)

quarn_add_wine_test(NAME fault_test DRIVE W
  SOURCES fault/command_line_fuzz_test.cpp fault/worker_fault_test.cpp
          fault/repair_fault_test.cpp fault/worker_window.cpp uninstaller_core/core_support.cpp
          ${PROJECT_SOURCE_DIR}/uninstaller/strings.rc
  LIBS uninstall_core repair_tool_core
  DEPENDS QuarnRepairTool share_holder)
target_include_directories(fault_test PRIVATE ${PROJECT_SOURCE_DIR}/uninstaller
  ${CMAKE_CURRENT_SOURCE_DIR}/uninstaller_core ${CMAKE_CURRENT_SOURCE_DIR}/repair_tool)
target_compile_definitions(fault_test PRIVATE
  QUARN_REPAIR_TOOL_EXE="$<TARGET_FILE:QuarnRepairTool>")
set_property(TEST fault_test APPEND PROPERTY ENVIRONMENT
  QUARN_TEST_SMALL_DRIVE=Y QUARN_TEST_SMALL_SIZE=1m)

quarn_add_wine_test(NAME fault_e2e_test DRIVE X
  SOURCES fault/uninstall_hostile_test.cpp uninstaller_e2e/e2e_support.cpp
  LIBS ntdll advapi32
  DEPENDS Uninstall quarn_detect mutex_holder)
target_include_directories(fault_e2e_test PRIVATE ${PROJECT_SOURCE_DIR}/tests/uninstaller_e2e)
target_compile_definitions(fault_e2e_test PRIVATE QUARN_UNINSTALL_EXE="$<TARGET_FILE:Uninstall>")
# The relocated copy "Uninstall.tmp" in the prefix's temp folder is one for all: end-to-end suites
# that start it must not overlap.
set_tests_properties(fault_e2e_test PROPERTIES TIMEOUT 600 RESOURCE_LOCK quarn_relocated_copy)

# The uninstaller as a user meets it: its start-up, guards and relocation in-process, then the
# whole program under Wine from a mapped drive, driven through its windows; and a screenshot.

# Helper programs, built next to the tests that start them.
add_executable(quarn_detect WIN32 ${CMAKE_CURRENT_SOURCE_DIR}/tools/quarn_detect.cpp)
set_target_properties(quarn_detect PROPERTIES OUTPUT_NAME QuarnDetect)
target_link_options(quarn_detect PRIVATE -municode)
add_executable(mutex_holder WIN32 ${CMAKE_CURRENT_SOURCE_DIR}/tools/mutex_holder.cpp)
target_link_options(mutex_holder PRIVATE -municode)
target_link_libraries(mutex_holder PRIVATE shell32)
add_executable(ui_driver ${CMAKE_CURRENT_SOURCE_DIR}/tools/ui_driver.cpp)
target_link_options(ui_driver PRIVATE -municode)
target_link_libraries(ui_driver PRIVATE shell32 user32)

# In-process: the conversions and the command-line check by tables, the guards, the detector stop,
# the dialog and its template.
quarn_add_wine_test(NAME uninstaller_startup_test DRIVE V
  SOURCES uninstaller_e2e/startup_test.cpp uninstaller_e2e/dialog_test.cpp
          uninstaller_e2e/e2e_support.cpp
          ${PROJECT_SOURCE_DIR}/uninstaller/Uninstall.rc ${PROJECT_SOURCE_DIR}/uninstaller/strings.rc
  LIBS uninstall_core ntdll
  DEPENDS Uninstall quarn_detect mutex_holder)
target_include_directories(uninstaller_startup_test PRIVATE
  ${PROJECT_BINARY_DIR}/uninstaller ${PROJECT_SOURCE_DIR}/uninstaller)

# End to end: Uninstall.exe started from drive U: as a user would.
quarn_add_wine_test(NAME uninstaller_e2e_test DRIVE U
  SOURCES uninstaller_e2e/e2e_test.cpp uninstaller_e2e/e2e_support.cpp
  LIBS ntdll advapi32
  DEPENDS Uninstall quarn_detect mutex_holder)
foreach(t uninstaller_startup_test uninstaller_e2e_test)
  target_compile_definitions(${t} PRIVATE QUARN_UNINSTALL_EXE="$<TARGET_FILE:Uninstall>")
endforeach()
set_tests_properties(uninstaller_e2e_test PROPERTIES TIMEOUT 600)
# Both start and end "Uninstall.tmp", QuarnDetect.exe and mutex holders of the shared prefix, and
# change its Run key and fixed targets: they must not overlap other suites that do the same.
set_tests_properties(uninstaller_startup_test uninstaller_e2e_test PROPERTIES
  RESOURCE_LOCK quarn_relocated_copy)

# A picture of the dialog under Xvfb, and a check that it stands centred there.
add_test(NAME uninstaller_dialog_screenshot
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/uninstaller_e2e/screenshot.sh
          $<TARGET_FILE:Uninstall> $<TARGET_FILE:ui_driver> ${CMAKE_BINARY_DIR}/artifacts)
set_tests_properties(uninstaller_dialog_screenshot PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300)

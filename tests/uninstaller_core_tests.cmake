# The uninstaller's core in-process: texts by number, the removal plan against the prefix's real
# folders, the access take-over on real files, and the removal worker against a real window.
# A module with one table under several languages, for the texts test.
add_executable(texts_fixture uninstaller_core/texts_fixture.cpp uninstaller_core/texts_fixture.rc)

quarn_add_wine_test(NAME uninstaller_core_test DRIVE S
  SOURCES uninstaller_core/texts_test.cpp uninstaller_core/plan_test.cpp
          uninstaller_core/takeover_test.cpp uninstaller_core/core_support.cpp
          ${PROJECT_SOURCE_DIR}/uninstaller/strings.rc
  LIBS uninstall_core
  DEPENDS texts_fixture)
quarn_add_wine_test(NAME uninstaller_worker_test DRIVE T
  SOURCES uninstaller_core/worker_test.cpp uninstaller_core/core_support.cpp
          ${PROJECT_SOURCE_DIR}/uninstaller/strings.rc
  LIBS uninstall_core)
foreach(t uninstaller_core_test uninstaller_worker_test)
  target_include_directories(${t} PRIVATE ${PROJECT_SOURCE_DIR}/uninstaller)
endforeach()

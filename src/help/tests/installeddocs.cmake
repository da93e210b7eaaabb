# The documentation as the build tree holds it beside the executable.
kalvoro_add_test(installed_profile_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/InstalledProfileTest.cpp
  LIBS kalvoro_help Qt5::Test
  LABELS unit)
target_compile_definitions(installed_profile_test PRIVATE KALVORO_HELP_BUILD_DIR="${KALVORO_HELP_BUILD_DIR}")
add_dependencies(installed_profile_test kalvoro_help_docs)

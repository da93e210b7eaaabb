# The documentation as the build tree holds it beside the executable. The audio library gives the
# processing chain whose blocks and ring delay the pages' delay tables are checked against. Widgets
# only for the QApplication its main makes.
kalvoro_add_test(installed_profile_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/InstalledProfileTest.cpp
  LIBS kalvoro_help_data kalvoro_audio Qt5::Widgets Qt5::Test
  LABELS unit)
target_compile_definitions(installed_profile_test PRIVATE KALVORO_HELP_BUILD_DIR="${KALVORO_HELP_BUILD_DIR}")
add_dependencies(installed_profile_test kalvoro_help_docs)

# The search tab in a real help window on the offscreen platform.
kalvoro_add_test(help_search_tab_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/HelpSearchTabTest.cpp ${CMAKE_CURRENT_LIST_DIR}/PanelTesting.h
  LIBS kalvoro_help kalvoro_testsupport Qt5::Test
  LABELS gui unit)
target_compile_definitions(help_search_tab_test PRIVATE KALVORO_HELP_BUILD_DIR="${KALVORO_HELP_BUILD_DIR}")
add_dependencies(help_search_tab_test kalvoro_help_docs)

# The search tab's query pipeline and input validator, without the panel.
kalvoro_add_test(search_query_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/SearchQueryTest.cpp
  LIBS kalvoro_help_fulltext kalvoro_testsupport GTest::gtest GTest::gtest_main
  LABELS unit)

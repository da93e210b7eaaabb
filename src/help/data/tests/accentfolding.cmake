# The accent folding of the keyword list and the full-text search.
kalvoro_add_test(accent_folding_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/AccentFoldingTest.cpp
  LIBS kalvoro_help_data GTest::gtest GTest::gtest_main
  LABELS unit)

# The navigation panel: its stored formats and the keyword list's model, on real files.
kalvoro_add_test(keyword_index_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/KeywordIndexTest.cpp
  LIBS kalvoro_help Qt5::Test
  LABELS unit)

# The writer-killed cases start this test's own executable as the writer.
kalvoro_add_test(help_caches_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/HelpCachesTest.cpp
  LIBS kalvoro_help Qt5::Test
  LABELS unit)

# The help browser's cache files and bookmarks file, on real files. The writer-killed cases start
# this test's own executable as the writer.
kalvoro_add_test(help_caches_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/HelpCachesTest.cpp
  LIBS kalvoro_help_caches kalvoro_testsupport Qt5::Test
  LABELS unit)

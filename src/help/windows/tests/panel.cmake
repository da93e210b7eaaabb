# The navigation panel: the keyword list's model on real files.
kalvoro_add_test(keyword_index_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/KeywordIndexTest.cpp
  LIBS kalvoro_help Qt5::Test
  LABELS unit)

# The panel in a real help window on the offscreen platform.
kalvoro_add_test(help_panel_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/HelpDialogTest.cpp ${CMAKE_CURRENT_LIST_DIR}/PanelTesting.h
  LIBS kalvoro_help kalvoro_testsupport Qt5::Test
  LABELS gui unit)

# The bookmarks tab and the Bookmarks menus of two help windows.
kalvoro_add_test(help_bookmarks_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/HelpBookmarksTest.cpp ${CMAKE_CURRENT_LIST_DIR}/PanelTesting.h
  LIBS kalvoro_help kalvoro_testsupport Qt5::Test
  LABELS gui unit)

# Every cache built by a real help window, cut at every length.
kalvoro_add_test(help_cache_lengths_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/HelpCacheLengthsTest.cpp ${CMAKE_CURRENT_LIST_DIR}/PanelTesting.h
  LIBS kalvoro_help kalvoro_testsupport Qt5::Test
  LABELS gui unit)

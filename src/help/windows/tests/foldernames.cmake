# The manual installed under folders whose names a URL would misread.
kalvoro_add_test(help_folder_names_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/HelpFolderNamesTest.cpp ${CMAKE_CURRENT_LIST_DIR}/PanelTesting.h
  LIBS kalvoro_help kalvoro_testsupport Qt5::Test
  LABELS gui unit)

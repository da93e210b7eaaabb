# The help browser's documentation data: profiles and documentation readers. Real files in
# temporary folders; each test has its own HOME.
kalvoro_add_test(help_profile_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/HelpProfileTest.cpp
  LIBS kalvoro_help_data kalvoro_testsupport Qt5::Test
  LABELS unit)
kalvoro_add_test(docu_parser_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/DocuParserTest.cpp
  LIBS kalvoro_help_data kalvoro_testsupport Qt5::Test
  LABELS unit)

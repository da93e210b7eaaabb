# The help browser's data layer and start: profiles, documentation readers, configuration,
# entry and launcher. Real files in temporary folders; each test has its own HOME.
set(help_data_libs kalvoro_help kalvoro_testsupport Qt5::Test)

kalvoro_add_test(help_profile_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/HelpProfileTest.cpp
  LIBS ${help_data_libs}
  LABELS unit)
kalvoro_add_test(docu_parser_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/DocuParserTest.cpp
  LIBS ${help_data_libs}
  LABELS unit)
kalvoro_add_test(help_config_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ConfigTest.cpp
  LIBS ${help_data_libs}
  LABELS unit)
kalvoro_add_test(help_entry_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/HelpEntryTest.cpp
  LIBS ${help_data_libs}
  LABELS unit)
kalvoro_add_test(help_launcher_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/HelpLauncherTest.cpp
  LIBS ${help_data_libs}
  LABELS unit)

# The help browser's data layer and start: profiles, documentation readers, configuration,
# entry and launcher. Real files in temporary folders; each test has its own HOME.
foreach(pair help_profile_test:HelpProfileTest docu_parser_test:DocuParserTest help_config_test:ConfigTest
             help_entry_test:HelpEntryTest help_launcher_test:HelpLauncherTest)
  string(REPLACE ":" ";" pair ${pair})
  list(GET pair 0 name)
  list(GET pair 1 source)
  kalvoro_add_test(${name}
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/${source}.cpp
    LIBS kalvoro_help kalvoro_testsupport Qt5::Test
    LABELS unit)
endforeach()

# The help browser's start: the configuration as the entry loads it with the help's resources,
# the entry and the launcher. Real files in temporary folders; each test has its own HOME.
foreach(pair help_config_test:ConfigTest help_entry_test:HelpEntryTest help_launcher_test:HelpLauncherTest)
  string(REPLACE ":" ";" pair ${pair})
  list(GET pair 0 name)
  list(GET pair 1 source)
  kalvoro_add_test(${name}
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/${source}.cpp
    LIBS kalvoro_help kalvoro_testsupport Qt5::Test
    LABELS unit)
endforeach()

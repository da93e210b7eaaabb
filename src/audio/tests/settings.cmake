# The settings store against real INI files in temporary folders.
kalvoro_add_test(settings_store_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/AppSettingsTest.cpp
  LIBS kalvoro_audio kalvoro_testsupport GTest::gtest GTest::gtest_main
  LABELS unit)

# Both shifters on voices made at test time (espeak-ng and synthetic ones), judged by a YIN track.
kalvoro_add_test(shifter_speech_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ShifterSpeechTest.cpp
          ${PROJECT_SOURCE_DIR}/tests/support/TestVoices.cpp
          ${PROJECT_SOURCE_DIR}/tests/support/ShiftQuality.cpp
          ${PROJECT_SOURCE_DIR}/tests/support/PitchTracker.cpp
  LIBS kalvoro_dsp GTest::gtest GTest::gtest_main
  LABELS unit
  TIMEOUT 300)
target_include_directories(shifter_speech_test PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)

# Both shifters on voices made at test time (espeak-ng and synthetic ones), judged by a YIN track.
# Minutes of speech tracked sample by sample: unoptimised under the sanitizers it takes many times
# its normal minute, and the shifters' memory is checked there by their own tests already.
if(KALVORO_SANITIZE)
  set(speech_labels sanitizer_slow)
else()
  set(speech_labels unit)
endif()
kalvoro_add_test(shifter_speech_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ShifterSpeechTest.cpp
          ${PROJECT_SOURCE_DIR}/tests/support/TestVoices.cpp
          ${PROJECT_SOURCE_DIR}/tests/support/ShiftQuality.cpp
          ${PROJECT_SOURCE_DIR}/tests/support/PitchTracker.cpp
  LIBS kalvoro_dsp GTest::gtest GTest::gtest_main
  LABELS ${speech_labels}
  TIMEOUT 300)
target_include_directories(shifter_speech_test PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)

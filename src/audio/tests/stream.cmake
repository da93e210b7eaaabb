# The desktop interface's own stream driven directly on a private PulseAudio daemon. The
# guard's replacements of the allocator and the locks must be part of the executable.
if(NOT KALVORO_SANITIZE)
  kalvoro_add_test(pulse_stream_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/PulseStreamTest.cpp ${PROJECT_SOURCE_DIR}/tests/support/RealtimeGuard.cpp
    LIBS kalvoro_audio kalvoro_testsupport GTest::gtest ${CMAKE_DL_LIBS}
    LABELS audio
    TIMEOUT 900)
endif()

# A stream through RtAudio, on two private PulseAudio daemons.
kalvoro_add_test(rtaudio_stream_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/RtAudioStreamTest.cpp
  LIBS kalvoro_audio kalvoro_testsupport GTest::gtest
  LABELS audio)

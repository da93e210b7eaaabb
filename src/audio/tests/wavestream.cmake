# The WAV reader and writer, and the rate table of the audio interfaces, on real files.
kalvoro_add_test(wave_stream_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/WaveStreamTest.cpp ${CMAKE_CURRENT_LIST_DIR}/WavFiles.h
  LIBS kalvoro_audio kalvoro_testsupport GTest::gtest GTest::gtest_main
  LABELS unit)

# The engine's file modes: start failures and the callback's file input and recording, driven
# directly without an audio server.
kalvoro_add_test(file_modes_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/FileModesTest.cpp ${CMAKE_CURRENT_LIST_DIR}/WavFiles.h
  LIBS kalvoro_audio kalvoro_testsupport GTest::gtest
  LABELS unit)

# The file modes through a private JACK server on the dummy driver.
kalvoro_add_test(file_modes_jack_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/FileModesJackTest.cpp ${CMAKE_CURRENT_LIST_DIR}/WavFiles.h
  LIBS kalvoro_audio kalvoro_testsupport PkgConfig::JACK GTest::gtest
  LABELS audio
  TIMEOUT 400)

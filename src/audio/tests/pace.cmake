# The pace of a stream judged from made-up timelines: the desktop stream's latency keeper and
# the engine watch's pace estimate, with no audio server.
kalvoro_add_test(latency_keeper_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/LatencyKeeperTest.cpp
  LIBS kalvoro_audio GTest::gtest GTest::gtest_main
  LABELS unit)

# The desktop stream's resampler on its own.
kalvoro_add_test(input_resampler_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/InputResamplerTest.cpp
  LIBS kalvoro_audio GTest::gtest GTest::gtest_main
  LABELS unit)

# The desktop stream's ring and pump on made-up samples, and on a made-up timeline of two clocks.
kalvoro_add_test(stream_pump_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/StreamPumpTest.cpp
  LIBS kalvoro_audio kalvoro_testsupport GTest::gtest GTest::gtest_main
  LABELS unit)

kalvoro_add_test(stream_pace_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/StreamPaceTest.cpp
  LIBS kalvoro_audio GTest::gtest GTest::gtest_main
  LABELS unit)

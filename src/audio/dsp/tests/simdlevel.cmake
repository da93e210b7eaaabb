# The choice of vector instructions, for processors other than this one.
kalvoro_add_test(simdlevel_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/SimdlevelTest.cpp
  LIBS kalvoro_dsp GTest::gtest GTest::gtest_main
  LABELS unit)

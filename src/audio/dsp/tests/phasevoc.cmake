kalvoro_add_test(phasevoc_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/PhasevocTest.cpp
  LIBS kalvoro_dsp GTest::gtest GTest::gtest_main
  LABELS unit
  TIMEOUT 300)

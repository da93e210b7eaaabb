# The time-domain pitch shifter and its analysis: transform, window, segment analysis, shifter.
kalvoro_add_test(transform_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/TransformTest.cpp
  LIBS kalvoro_dsp GTest::gtest GTest::gtest_main
  LABELS unit)
kalvoro_add_test(statseg_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/StatsegTest.cpp
  LIBS kalvoro_dsp GTest::gtest GTest::gtest_main
  LABELS unit)
kalvoro_add_test(psola_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/PsolaTest.cpp
  LIBS kalvoro_dsp GTest::gtest GTest::gtest_main
  LABELS unit
  TIMEOUT 300)
kalvoro_add_test(psola_allocation_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/PsolaAllocationTest.cpp
  LIBS kalvoro_dsp GTest::gtest GTest::gtest_main
  LABELS unit)
kalvoro_add_test(psola_reference_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/PsolaReferenceTest.cpp
  LIBS kalvoro_dsp GTest::gtest GTest::gtest_main
  LABELS unit)

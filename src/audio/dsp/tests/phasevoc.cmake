kalvoro_add_test(phasevoc_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/PhasevocTest.cpp ${CMAKE_CURRENT_LIST_DIR}/FFTPLAN.cpp
  LIBS kalvoro_dsp GTest::gtest GTest::gtest_main
  LABELS unit
  TIMEOUT 300)
# The shifter against its version before vectorisation, kept beside the tests as the reference.
kalvoro_add_test(phasevoc_reference_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/PhasevocReferenceTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/ReferencePhasevoc.cpp ${CMAKE_CURRENT_LIST_DIR}/FFTPLAN.cpp
  LIBS kalvoro_dsp GTest::gtest GTest::gtest_main
  LABELS unit
  TIMEOUT 300)
kalvoro_add_test(phasemath_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/PhasemathTest.cpp
  LIBS kalvoro_dsp GTest::gtest GTest::gtest_main
  LABELS unit)
target_include_directories(phasemath_test PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)

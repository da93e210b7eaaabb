# The processing chain driving the time-domain shifter, without an audio server.
kalvoro_add_test(psola_chain_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/PsolaChainTest.cpp
  LIBS kalvoro_audio GTest::gtest GTest::gtest_main
  LABELS unit)
target_include_directories(psola_chain_test PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../dsp/tests)

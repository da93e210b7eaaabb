# The processing chain driving the time-domain shifter, without an audio server.
kalvoro_add_test(psola_chain_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/PsolaChainTest.cpp
  LIBS kalvoro_audio GTest::gtest GTest::gtest_main
  LABELS unit)
target_include_directories(psola_chain_test PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../dsp/tests)

# The time-domain method on the live path through a private JACK server.
kalvoro_add_test(psola_end_to_end_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/PsolaEndToEndTest.cpp
  LIBS kalvoro_audio kalvoro_testsupport PkgConfig::JACK GTest::gtest
  LABELS audio
  TIMEOUT 900)
target_include_directories(psola_end_to_end_test PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../dsp/tests)

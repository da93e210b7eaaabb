# A short libFuzzer run of the WAV reader, built with clang beside the normal build.
add_test(NAME wave_reader_fuzz
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/fuzz/run-wave-reader-fuzz.sh
          ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/fuzz/wave_reader 25)
set_tests_properties(wave_reader_fuzz PROPERTIES
  LABELS fuzz
  TIMEOUT 300
  SKIP_RETURN_CODE 77)

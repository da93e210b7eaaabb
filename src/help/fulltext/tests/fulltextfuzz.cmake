# A short libFuzzer run of the full-text cache files' readers, built with clang beside the build.
add_test(NAME full_text_cache_fuzz
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/fuzz/run-full-text-cache-fuzz.sh
          ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/fuzz/full_text_cache 20)
set_tests_properties(full_text_cache_fuzz PROPERTIES
  LABELS fuzz
  TIMEOUT 300
  SKIP_RETURN_CODE 77)

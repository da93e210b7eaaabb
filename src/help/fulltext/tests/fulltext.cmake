# The full-text index: building, its two cache files, searching. Real pages in temporary folders.
foreach(group index files search)
  string(TOUPPER ${group} upper)
  string(SUBSTRING ${upper} 0 1 first)
  string(SUBSTRING ${group} 1 -1 rest)
  kalvoro_add_test(full_text_${group}_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/FullText${first}${rest}Test.cpp
    LIBS kalvoro_help_fulltext kalvoro_testsupport GTest::gtest GTest::gtest_main
    LABELS unit)
endforeach()

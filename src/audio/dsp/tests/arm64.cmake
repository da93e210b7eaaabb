# The signal processing built for arm64 by Debian's cross compiler, with the options the build
# gives it here (see the script's opening comment).
add_test(NAME dsp_arm64_build
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/cross/build-for-arm64.sh ${PROJECT_SOURCE_DIR} ${CMAKE_BINARY_DIR}/cross/arm64
          -std=c++${CMAKE_CXX_STANDARD} -O2 -DNDEBUG "$<TARGET_PROPERTY:kalvoro_dsp,COMPILE_OPTIONS>"
  COMMAND_EXPAND_LISTS)
set_tests_properties(dsp_arm64_build PROPERTIES LABELS cross TIMEOUT 300)

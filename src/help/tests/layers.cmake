# The layers below the windows include only what their folders may: the compiler refuses what is
# not on a layer's include path, and these check what it lets by (layers/CheckLayerIncludes.cmake),
# then that the check itself finds what is planted for it.
get_property(lower_layers GLOBAL PROPERTY KALVORO_HELP_LOWER_LAYERS)
set(check ${CMAKE_CURRENT_LIST_DIR}/layers/CheckLayerIncludes.cmake)
foreach(layer ${lower_layers})
  get_target_property(folder ${layer} SOURCE_DIR)
  get_target_property(modules ${layer} KALVORO_QT_MODULES)
  string(REPLACE ";" "," modules "${modules}")
  add_test(NAME ${layer}_includes_test COMMAND ${CMAKE_COMMAND} -DFOLDER=${folder} -DMODULES=${modules} -P ${check})
  set_tests_properties(${layer}_includes_test PROPERTIES LABELS unit)
endforeach()
add_test(NAME help_layer_check_test COMMAND ${CMAKE_COMMAND} -DPLANTED=${CMAKE_CURRENT_BINARY_DIR}/planted -P ${check})
set_tests_properties(help_layer_check_test PROPERTIES LABELS unit)

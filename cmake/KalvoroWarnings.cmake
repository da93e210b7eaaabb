# kalvoro_warnings(<target>): the project's warning level for its own code.
function(kalvoro_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter)
endfunction()

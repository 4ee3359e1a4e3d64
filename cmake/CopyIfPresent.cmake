# cmake -DFROM=<file> -DTO=<file> -P CopyIfPresent.cmake: copies FROM to TO when FROM exists and
# differs from TO; nothing otherwise.
if(EXISTS "${FROM}")
  execute_process(COMMAND ${CMAKE_COMMAND} -E copy_if_different "${FROM}" "${TO}")
endif()

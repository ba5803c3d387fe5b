# Every public header must compile on its own: one translation unit per header that includes
# nothing else, gathered in the object library header_check. Further arguments name folders that
# only this build checks (the Windows build adds the user interface's Win32 folders).
function(mp3_header_check source_dir)
  set(globs)
  foreach(folder foundation trace settings lame forms audio audio/resample plugin platform toolkit
      resources ${ARGN})
    list(APPEND globs ${source_dir}/${folder}/*.h)
  endforeach()
  file(GLOB headers CONFIGURE_DEPENDS RELATIVE ${source_dir} ${globs})
  set(units)
  foreach(header ${headers})
    string(MAKE_C_IDENTIFIER ${header} unit)
    set(unit_file ${CMAKE_CURRENT_BINARY_DIR}/header_check/${unit}.cpp)
    file(CONFIGURE OUTPUT ${unit_file} CONTENT "#include \"${header}\"\n")
    list(APPEND units ${unit_file})
  endforeach()
  add_library(header_check OBJECT ${units})
  target_include_directories(header_check PRIVATE ${source_dir})
endfunction()

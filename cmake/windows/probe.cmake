# For the probe: every source of every folder compiled on its own, so that a file's errors show
# even when a library it depends on does not build.
file(GLOB_RECURSE probe_sources CONFIGURE_DEPENDS
  ${MP3_SOURCE_DIR}/foundation/*.cpp ${MP3_SOURCE_DIR}/trace/*.cpp ${MP3_SOURCE_DIR}/settings/*.cpp
  ${MP3_SOURCE_DIR}/audio/*.cpp ${MP3_SOURCE_DIR}/lame/*.cpp ${MP3_SOURCE_DIR}/plugin/*.cpp
  ${MP3_SOURCE_DIR}/host/*.cpp ${MP3_SOURCE_DIR}/bench/*.cpp)
list(FILTER probe_sources EXCLUDE REGEX ".*/(host/os|bench/bench_process)_posix\\.cpp$")
# With their libraries the benchmarks are real targets, which show their own errors.
if(TARGET bench_resampler)
  list(FILTER probe_sources EXCLUDE REGEX ".*/bench/.*")
endif()
foreach(folder foundation trace settings audio audio/resample lame plugin platform e2e host)
  file(GLOB folder_tests CONFIGURE_DEPENDS ${MP3_SOURCE_DIR}/tests/${folder}/*_test.cpp)
  list(APPEND probe_sources ${folder_tests})
endforeach()
add_library(probe_objects OBJECT ${probe_sources})
target_include_directories(probe_objects PRIVATE ${MP3_SOURCE_DIR} ${MP3_SOURCE_DIR}/tests
  $<TARGET_PROPERTY:gtest,INTERFACE_INCLUDE_DIRECTORIES>
  $<TARGET_PROPERTY:gmock,INTERFACE_INCLUDE_DIRECTORIES>)
target_compile_definitions(probe_objects PRIVATE MP3_TEST_DATA="${MP3_SOURCE_DIR}/tests/data"
  MP3_PLUGIN_PATH="mp3lame_plugin.dll" ENCHOST_PATH="enchost.exe")

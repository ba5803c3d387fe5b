# The benchmarks for Windows. resampler_speed needs the standard library alone (MP3_WINDOWS_BENCH);
# bench_resampler and bench_endtoend also need Google Benchmark and the peers, which Debian ships
# for Linux only: scripts/build-bench-libs-windows.sh cross-builds them from Debian's source
# packages into the folder MP3_WINDOWS_BENCH_LIBS names.
set(MP3_WINDOWS_BENCH_LIBS "" CACHE PATH
  "The Windows builds of Google Benchmark, soxr, libsamplerate and FFTW, one folder each")

if(MP3_WINDOWS_BENCH OR MP3_WINDOWS_BENCH_LIBS)
  add_executable(resampler_speed ${MP3_SOURCE_DIR}/bench/resampler_speed.cpp)
  target_link_libraries(resampler_speed PRIVATE mp3_audio)
endif()

if(NOT MP3_WINDOWS_BENCH_LIBS)
  return()
endif()

# The toolchain looks only into the cross sysroot; these are outside it, at known places.
find_package(benchmark REQUIRED CONFIG NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH
  PATHS ${MP3_WINDOWS_BENCH_LIBS}/benchmark/current)
function(mp3_bench_peer target folder library)
  find_library(${target}_LIBRARY ${library} NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED
    PATHS ${MP3_WINDOWS_BENCH_LIBS}/${folder}/current/lib)
  add_library(${target} STATIC IMPORTED)
  set_target_properties(${target} PROPERTIES IMPORTED_LOCATION ${${target}_LIBRARY}
    INTERFACE_INCLUDE_DIRECTORIES ${MP3_WINDOWS_BENCH_LIBS}/${folder}/current/include)
endfunction()
mp3_bench_peer(mp3_bench_soxr libsoxr soxr)
mp3_bench_peer(mp3_bench_samplerate libsamplerate samplerate)
mp3_bench_peer(mp3_bench_fftw fftw3 fftw3)

add_executable(bench_resampler ${MP3_SOURCE_DIR}/bench/bench_resampler.cpp)
target_link_libraries(bench_resampler PRIVATE mp3_audio benchmark::benchmark mp3_bench_soxr
  mp3_bench_samplerate mp3_bench_fftw)

# It starts enchost.exe, the DLL and "mp3 (Lame)/lame.exe" from beside itself, where this folder
# holds them as a user installs them; its input is enchost's demo signal.
add_executable(bench_endtoend ${MP3_SOURCE_DIR}/bench/bench_endtoend.cpp
  ${MP3_SOURCE_DIR}/bench/bench_process_win32.cpp ${MP3_SOURCE_DIR}/host/demo_signal.cpp)
target_link_libraries(bench_endtoend PRIVATE enchost_core benchmark::benchmark)
target_compile_definitions(bench_endtoend PRIVATE ENCHOST_PATH="enchost.exe"
  MP3_PLUGIN_PATH="mp3lame_plugin.dll" "MP3_LAME_PATH=\"mp3 (Lame)/lame.exe\"")
add_dependencies(bench_endtoend enchost mp3lame_plugin)

# All of it sits at the top of the build folder, beside enchost.exe and the DLL.
set_target_properties(resampler_speed bench_resampler bench_endtoend PROPERTIES
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

# One short run of each under Wine, so that a build that links but does not run is caught. Smoke
# runs, not timings: nothing here depends on how fast anything is.
if(NOT MP3_TESTS)
  return()
endif()
set(number "[0-9]+\\.[0-9]+")
add_test(NAME BenchSmoke.ResamplerSpeed COMMAND resampler_speed --seconds=0.5 --repetitions=1)
set_tests_properties(BenchSmoke.ResamplerSpeed PROPERTIES
  PASS_REGULAR_EXPRESSION "kernels [a-z0-9]+\r?\ntime 44100->48000 ${number}\r?\n.*time 44100->32000 ${number}\r?\n")
# Every peer on one pair, and the transforms on one size.
add_test(NAME BenchSmoke.Resampler COMMAND bench_resampler --seconds=1
  "--benchmark_filter=^(convert/44100->48000/|fft/32768/)")
set_tests_properties(BenchSmoke.Resampler PROPERTIES
  PASS_REGULAR_EXPRESSION
    "ratio 44100->48000 soxr_vhq ${number}\r?\nratio 44100->48000 soxr_vhq_tb ${number}\r?\nratio 44100->48000 lsr_best ${number}\r?\nratio fft32768 fftw ${number}\r?\n"
  FAIL_REGULAR_EXPRESSION "ERROR OCCURRED|failed")
add_test(NAME BenchSmoke.EndToEnd COMMAND bench_endtoend)
set_tests_properties(BenchSmoke.EndToEnd PROPERTIES ENVIRONMENT "BENCH_SECONDS=2;BENCH_RUNS=1"
  PASS_REGULAR_EXPRESSION
    "ratio file ${number}\r?\n(cpu_ratio file ${number}\r?\n)?ratio memory ${number}\r?\n.*ratio memory_48k ${number}\r?\n.*peak_rss_mb memory_48k ${number}"
  FAIL_REGULAR_EXPRESSION "ERROR OCCURRED|failed")

# GoogleTest built from Debian's sources with the cross compiler, and the test binaries of the
# Linux build's tests/ folder: tests/<folder>/<name>_test.cpp becomes test_<folder>_<name>.
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
# GoogleTest's own sources are not ours to keep free of warnings.
foreach(target gtest gtest_main gmock gmock_main)
  target_compile_options(${target} PRIVATE -w)
endforeach()
include(GoogleTest)

# libmpg123 cross-built from Debian's source by scripts/build-mpg123-windows.sh: the tests decode
# what LAME wrote with the same decoder as on Linux.
set(MP3_MPG123_WINDOWS "" CACHE PATH "libmpg123 for Windows: a folder with include/ and lib/")
if(MP3_MPG123_WINDOWS)
  add_library(mpg123_windows STATIC IMPORTED)
  set_target_properties(mpg123_windows PROPERTIES
    IMPORTED_LOCATION ${MP3_MPG123_WINDOWS}/lib/libmpg123.a
    INTERFACE_INCLUDE_DIRECTORIES ${MP3_MPG123_WINDOWS}/include
    INTERFACE_LINK_LIBRARIES shlwapi)
endif()

# The folders whose tests build for Windows now are those whose library builds; the probe adds
# the rest. Each pair is a test folder and the library its tests link.
set(mp3_windows_test_folders foundation:mp3_foundation trace:mp3_trace settings:mp3_settings
  audio:mp3_audio audio/resample:mp3_resample lame:mp3_lame forms:mp3_forms plugin:mp3_plugin platform:mp3_platform e2e:mp3_plugin
  host:enchost_core host_win32:enchost_core toolkit:mp3_toolkit toolkit/win32:mp3_toolkit)
# Tests that call the operating system, through platform/ or directly, and so wait for
# platform/win32/ and a Windows form of their fixtures.
set(mp3_windows_tests_needing_platform foundation/worker trace/trace_log)
# Cases that are about the POSIX backend or the Linux machine, or that Wine cannot run.
set(mp3_windows_cases_waiting
  # The codecs of the backend without a codec manager: here msacm32 chooses what it converts.
  "AcmStream.ContractErrors" "*AcmStreamRefuses*" "*EveryCodeDecodesTo8BitPcm*"
  # ... and what the chain does with them: Wine's msacm32 also encodes PCM to G.711, changes PCM
  # rates, decodes ADPCM and takes a stereo G.711 record with mono blocks, and it decodes G.711
  # only to 16-bit PCM.
  "AcmStage.PairsWithoutACodecFail" "AcmStage.WideSourceIsNarrowedBeforeTheOpen"
  "AcmStage.OpensLazilyAndMakesExtensibleFormatsPlain" "AudioConverter.ConfigureTable"
  # Wine keeps Windows names as UTF-8 names on the Linux file system, so it cannot create a file
  # whose name holds an unpaired surrogate, which NTFS takes as it is.
  "OutputNames.LoneSurrogatesNameFilesOfTheirOwn"
  # enchost.exe reads WAV and RF64 only.
  "Sources/EncodeFiles.*/flac16_*" "Sources/EncodeFiles.*/aiff24_*" "Sources/EncodeFiles.*/ogg_*"
  # They expect the Linux system's words (strerror, dlerror with the path in it), byte names and
  # the paths of the Linux LAME; enchost.exe's load errors do not name the plug-in's path.
  "EnchostPlugin.FoundByOptionEnvironmentOrBesideTheProgram"
  "EnchostVersion.NamesEnchostThePluginAndTheLameItRuns"
  # Reads an ELF symbol table with nm; the DLL's export table is checked by check_dll.cmake.
  "ExportTable.ExactlyTheNineEncoderFunctions")
# Tests of what only the POSIX side does, each with its Windows counterpart where there is one.
set(mp3_windows_posix_only_tests
  # The POSIX backend's argument split, byte names, nice values, descriptors and process groups;
  # tests/platform/win32/ holds the Windows forms.
  platform/command_line_split platform/paths platform/process platform/thread
  lame/encoder_process_posix
  # Log handles as descriptors, and SIGPIPE; tests/e2e/win32/log_handles_test.cpp checks HANDLEs.
  e2e/log_handles
  # An address-space cap (RLIMIT_AS): Wine takes a job's process memory limit and reads it back,
  # but allocations beyond it still succeed, so there is no Windows form to run.
  e2e/contained_exceptions
  # Running out of descriptors (RLIMIT_NOFILE); a Windows process cannot be held that short of
  # handles.
  e2e/pipe_creation
  # enchost's libsndfile and TagLib inputs and tags, its POSIX signals and its POSIX output-file
  # rules (links, FIFOs, permission bits, owner); enchost.exe reads WAV and RF64 itself
  # (host/wav_source_test.cpp), writes no tags, and tests/e2e/windows_host_test.cpp stops it with
  # Ctrl-C under Wine.
  host/audio_source host/tags host/interrupt host/output_path
  # enchost configure without windows; the Windows one is driven with real input from Linux.
  host/configure)
list(JOIN mp3_windows_cases_waiting ":" mp3_windows_cases_waiting)
# Test programs (folder/stem, regular expressions) that change what every program of the Wine
# prefix sees (the user's International settings, the desktop, real input, the mouse, the window
# on top): the prefix has one desktop, so they take turns on it.
set(mp3_windows_desktop_tests "^forms_win32/" "^foundation/locale_number$"
  "^toolkit/win32/x_window_dispatch$" "^toolkit/win32/x_window_lifecycle$"
  "^toolkit/win32/x_tool_tip" "^toolkit/win32/x_drop_list$" "^toolkit/win32/x_track_bar$"
  "^toolkit/win32/button_host$" "^toolkit/win32/x_button_looks$" "^resources_win32/dialogs$")

# The Windows form of the stand-in LAMEs that are /bin/sh scripts on Linux.
add_executable(stand_in_shell ${MP3_SOURCE_DIR}/tests/support/win32/stand_in_shell.cpp)
set_target_properties(stand_in_shell PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)

function(mp3_windows_test folder library source)
  get_filename_component(stem ${source} NAME_WE)
  string(REGEX REPLACE "_test$" "" stem ${stem})
  # The run of the Windows programs under Wine is driven and checked from the Linux side.
  if("${folder}/${stem}" MATCHES "^e2e/windows_(host|panel)$")
    return()
  endif()
  if(NOT MP3_WINDOWS_PROBE AND NOT MP3_WINDOWS_HAS_PLATFORM
     AND "${folder}/${stem}" IN_LIST mp3_windows_tests_needing_platform)
    return()
  endif()
  if("${folder}/${stem}" IN_LIST mp3_windows_posix_only_tests)
    return()
  endif()
  string(REPLACE "/" "_" folder_name ${folder})
  set(target test_${folder_name}_${stem})
  add_executable(${target} ${source})
  target_include_directories(${target} PRIVATE ${MP3_SOURCE_DIR}/tests)
  target_link_libraries(${target} PRIVATE ${library} GTest::gtest_main)
  if(TARGET mpg123_windows)
    target_link_libraries(${target} PRIVATE mpg123_windows)
  endif()
  # The top of the build folder is the installable one; tests stay out of it.
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_compile_definitions(${target} PRIVATE MP3_TEST_DATA="${MP3_SOURCE_DIR}/tests/data")
  # The OS layer's tests start the build's own lame.exe.
  target_compile_definitions(${target} PRIVATE MP3_WINDOWS_BUILD_DIR="${CMAKE_BINARY_DIR}")
  if(TARGET mp3lame_plugin)
    target_compile_definitions(${target} PRIVATE MP3_PLUGIN_PATH="$<TARGET_FILE:mp3lame_plugin>")
  endif()
  # The toolkit's window tests load icons and bitmaps from their own program.
  if(folder STREQUAL "toolkit/win32")
    target_sources(${target} PRIVATE ${MP3_SOURCE_DIR}/tests/toolkit/win32/fixtures/fixtures.rc)
    target_include_directories(${target} PRIVATE ${MP3_SOURCE_DIR}/tests/toolkit/win32/fixtures)
  endif()
  # The runtime's split of a command line is checked with the POSIX backend's splitter, which is
  # plain text work: one table of command lines for both systems.
  if("${folder}/${stem}" STREQUAL "lame/command_line")
    target_sources(${target} PRIVATE ${MP3_SOURCE_DIR}/platform/posix/command_line_split.cpp
      ${MP3_SOURCE_DIR}/platform/posix/native_text.cpp)
  endif()
  set(properties)
  foreach(pattern ${mp3_windows_desktop_tests})
    if("${folder}/${stem}" MATCHES "${pattern}")
      set(properties PROPERTIES RESOURCE_LOCK wine_desktop)
    endif()
  endforeach()
  # Stand-in LAMEs are copies of the tests' small shell.
  if(TARGET stand_in_shell)
    add_dependencies(${target} stand_in_shell)
  endif()
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 120 TEST_FILTER "-${mp3_windows_cases_waiting}"
    ${properties})
endfunction()

foreach(pair ${mp3_windows_test_folders})
  string(REPLACE ":" ";" pair ${pair})
  list(GET pair 0 folder)
  list(GET pair 1 library)
  if(NOT TARGET ${library})
    continue()
  endif()
  # Until then mp3_platform is only its headers; the chain's tests reach the codec layer
  # through it, while the rate converter's do not.
  if(folder MATCHES "^(platform|audio)$" AND NOT MP3_WINDOWS_PROBE AND NOT MP3_WINDOWS_HAS_PLATFORM)
    continue()
  endif()
  file(GLOB test_sources CONFIGURE_DEPENDS ${MP3_SOURCE_DIR}/tests/${folder}/*_test.cpp)
  foreach(source ${test_sources})
    mp3_windows_test(${folder} ${library} ${source})
  endforeach()
endforeach()

# The Windows-only tests of a folder (tests/<folder>/*_test.cpp), named after the folder with an
# underscore, with the programs they need built first (DEPENDS) and libraries of their own (LINK).
function(mp3_windows_only_tests folder library)
  cmake_parse_arguments(ARG "" "" "DEPENDS;LINK" ${ARGN})
  string(REPLACE "/" "_" name ${folder})
  file(GLOB sources CONFIGURE_DEPENDS ${MP3_SOURCE_DIR}/tests/${folder}/*_test.cpp)
  foreach(source ${sources})
    mp3_windows_test(${name} ${library} ${source})
    get_filename_component(stem ${source} NAME_WE)
    string(REGEX REPLACE "_test$" "" stem ${stem})
    if(NOT TARGET test_${name}_${stem})
      continue()
    endif()
    if(ARG_LINK)
      target_link_libraries(test_${name}_${stem} PRIVATE ${ARG_LINK})
    endif()
    if(ARG_DEPENDS)
      add_dependencies(test_${name}_${stem} ${ARG_DEPENDS})
    endif()
  endforeach()
endfunction()

# The Win32 backend's own tests, with the child they start beside them.
if(TARGET mp3_platform AND MP3_WINDOWS_HAS_PLATFORM)
  add_executable(child_probe ${MP3_SOURCE_DIR}/tests/platform/win32/child_probe.cpp)
  set_target_properties(child_probe PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  mp3_windows_only_tests(platform/win32 mp3_platform DEPENDS child_probe)
endif()

# The forms against the real registry of the Wine prefix; the panel's tests open it through the
# DLL's exports, as a host does.
if(TARGET mp3_forms)
  set(forms_depends)
  if(TARGET mp3lame_plugin)
    set(forms_depends DEPENDS mp3lame_plugin)
  endif()
  mp3_windows_only_tests(forms/win32 mp3_forms ${forms_depends})
endif()

# Conversions through the DLL with the real lame.exe and with a stand-in that misbehaves.
if(TARGET mp3lame_plugin)
  add_executable(stand_in_lame ${MP3_SOURCE_DIR}/tests/e2e/win32/stand_in_lame.cpp)
  set_target_properties(stand_in_lame PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  mp3_windows_only_tests(e2e/win32 mp3_plugin DEPENDS stand_in_lame mp3lame_plugin)
endif()

# The DLL's dialogs, icons and logo, on real windows under the test display.
if(TARGET mp3lame_plugin)
  mp3_windows_only_tests(resources/win32 mp3_foundation DEPENDS mp3lame_plugin
    LINK comctl32 gdi32 user32)
endif()

# Every public header must compile on its own for Windows too.
include(${MP3_SOURCE_DIR}/cmake/header_check.cmake)
mp3_header_check(${MP3_SOURCE_DIR} toolkit/win32 forms/win32)

if(TARGET mp3lame_plugin)
  add_test(NAME PluginDll.ImportsSystemDllsAndExportsTheNineEntryPoints
    COMMAND ${CMAKE_COMMAND} -DDLL=$<TARGET_FILE:mp3lame_plugin> -DOBJDUMP=${CMAKE_OBJDUMP}
      -DSYSTEM32=${MP3_WINE_PREFIX}/drive_c/windows/system32
      -DDEF=${MP3_SOURCE_DIR}/plugin/exports.def -P ${CMAKE_CURRENT_LIST_DIR}/check_dll.cmake)
endif()

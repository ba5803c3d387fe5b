# The folder libraries, the plug-in DLL and the programs, as in the Linux build.

# One static library per subsystem folder; every .cpp of the folder belongs to it.
function(mp3_windows_library name folder)
  file(GLOB sources CONFIGURE_DEPENDS ${MP3_SOURCE_DIR}/${folder}/*.cpp)
  list(FILTER sources EXCLUDE REGEX ".*/exports\\.cpp$")
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${MP3_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARGN})
endfunction()

find_package(Threads REQUIRED)

# Until platform/win32/ exists the libraries still compile against the portable headers; only
# programs that call the operating system fail, at link time.
if(EXISTS ${MP3_SOURCE_DIR}/platform/win32)
  mp3_windows_library(mp3_platform platform/win32 Threads::Threads msacm32 advapi32 shell32)
  set(MP3_WINDOWS_HAS_PLATFORM ON)
else()
  add_library(mp3_platform INTERFACE)
  target_include_directories(mp3_platform INTERFACE ${MP3_SOURCE_DIR})
  target_link_libraries(mp3_platform INTERFACE Threads::Threads)
  set(MP3_WINDOWS_HAS_PLATFORM OFF)
endif()

mp3_windows_library(mp3_foundation foundation mp3_platform)
mp3_windows_library(mp3_trace trace mp3_foundation)
mp3_windows_library(mp3_settings settings mp3_foundation)

# The window toolkit: its platform-free core and its Win32 part in one library.
file(GLOB toolkit_sources CONFIGURE_DEPENDS ${MP3_SOURCE_DIR}/toolkit/*.cpp
  ${MP3_SOURCE_DIR}/toolkit/win32/*.cpp)
add_library(mp3_toolkit STATIC ${toolkit_sources})
target_include_directories(mp3_toolkit PUBLIC ${MP3_SOURCE_DIR})
target_link_libraries(mp3_toolkit PUBLIC mp3_foundation user32 gdi32 msimg32 ole32 oleaut32 uuid
  comctl32 windowscodecs)

mp3_windows_library(mp3_audio audio mp3_foundation)
mp3_windows_library(mp3_resample audio/resample mp3_audio)
target_link_libraries(mp3_audio PUBLIC mp3_resample)

if(MP3_WINDOWS_PROBE OR MP3_WINDOWS_HAS_PLATFORM)
  mp3_windows_library(mp3_lame lame mp3_settings mp3_audio mp3_trace)
  # The forms: their window-free core and, here, the Win32 forms on the toolkit.
  mp3_windows_library(mp3_forms forms mp3_lame mp3_toolkit)
  file(GLOB forms_win32_sources CONFIGURE_DEPENDS ${MP3_SOURCE_DIR}/forms/win32/*.cpp)
  target_sources(mp3_forms PRIVATE ${forms_win32_sources})
  # The encoder's settings panel is the Win32 one (plugin/win32/); the Linux build takes
  # plugin/posix/.
  mp3_windows_library(mp3_plugin plugin mp3_lame mp3_forms)
  file(GLOB plugin_win32_sources CONFIGURE_DEPENDS ${MP3_SOURCE_DIR}/plugin/win32/*.cpp)
  target_sources(mp3_plugin PRIVATE ${plugin_win32_sources})

  # The DLL sits at the top of the build folder, beside "mp3 (Lame)/lame.exe", as a user installs it.
  add_library(mp3lame_plugin SHARED ${MP3_SOURCE_DIR}/plugin/exports.cpp
    ${MP3_SOURCE_DIR}/plugin/exports.def)
  set_target_properties(mp3lame_plugin PROPERTIES PREFIX "" OUTPUT_NAME mp3lame_plugin
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
  target_link_libraries(mp3lame_plugin PRIVATE mp3_plugin)

  # The icons and the logo are drawn at build time and compiled with the dialogs into the DLL;
  # a change of the drawing program draws them again.
  find_program(MP3_PYTHON NAMES python3 REQUIRED)
  set(MP3_ART_DIR ${CMAKE_BINARY_DIR}/resources)
  set(mp3_art ${MP3_ART_DIR}/help.ico ${MP3_ART_DIR}/channels.ico ${MP3_ART_DIR}/frequency.ico
    ${MP3_ART_DIR}/lame_logo.bmp)
  add_custom_command(OUTPUT ${mp3_art}
    COMMAND ${MP3_PYTHON} ${MP3_SOURCE_DIR}/resources/make_art.py ${MP3_ART_DIR}
    DEPENDS ${MP3_SOURCE_DIR}/resources/make_art.py
    COMMENT "Drawing the plug-in's icons and logo" VERBATIM)
  # windres hands -D values to its preprocessor through a shell, which strips their quotes.
  file(CONFIGURE OUTPUT ${MP3_ART_DIR}/plugin_version.h CONTENT
    "#define MP3_VERSION_MAJOR ${PROJECT_VERSION_MAJOR}\n#define MP3_VERSION_MINOR ${PROJECT_VERSION_MINOR}\n#define MP3_VERSION_TEXT \"${PROJECT_VERSION}\"\n")
  set(mp3_resource_script ${MP3_SOURCE_DIR}/resources/mp3lame_plugin.rc)
  set_source_files_properties(${mp3_resource_script} PROPERTIES OBJECT_DEPENDS "${mp3_art}")
  target_sources(mp3lame_plugin PRIVATE ${mp3_resource_script} ${mp3_art})
  target_include_directories(mp3lame_plugin PRIVATE $<$<COMPILE_LANGUAGE:RC>:${MP3_ART_DIR}>)
endif()

# enchost.exe: Debian has no libsndfile or TagLib for mingw-w64, so enchost reads WAV and RF64
# itself (host/audio_source_wav.cpp), writes no tags (host/tags_none.cpp) and has no demo signal.
# It calls Windows only through its own host/os_win32*.cpp, so it needs nothing of platform/win32.
file(GLOB enchost_sources CONFIGURE_DEPENDS ${MP3_SOURCE_DIR}/host/*.cpp)
list(FILTER enchost_sources EXCLUDE REGEX ".*/(main|demo_.*|os_.*posix|audio_source|tags)\\.cpp$")
add_library(enchost_core STATIC ${enchost_sources})
target_include_directories(enchost_core PUBLIC ${MP3_SOURCE_DIR})
target_link_libraries(enchost_core PUBLIC mp3_settings Threads::Threads)
target_compile_definitions(enchost_core PUBLIC ENCHOST_VERSION="${PROJECT_VERSION}")
add_executable(enchost ${MP3_SOURCE_DIR}/host/main.cpp)
target_link_libraries(enchost PRIVATE enchost_core)
set_target_properties(enchost PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

# The sources of the program and of the emulated PC beneath it, listed once
# for the native build (CMakeLists.txt) and the web page's
# (platform/web/CMakeLists.txt). DEMO_ROOT is the tree's root.

# The program: every file of its folders but `demo`'s own main.
file(GLOB DEMO_PROGRAM_SOURCES CONFIGURE_DEPENDS
  ${DEMO_ROOT}/driver/*.cpp ${DEMO_ROOT}/scenes/*.cpp ${DEMO_ROOT}/data/*.cpp ${DEMO_ROOT}/image/*.cpp
  ${DEMO_ROOT}/display/*.cpp)
list(REMOVE_ITEM DEMO_PROGRAM_SOURCES ${DEMO_ROOT}/driver/main.cpp)

# The emulated PC: the machine, the sound kit and its stream.
set(DEMO_PC_SOURCES
  ${DEMO_ROOT}/platform/pc/machine.cpp
  ${DEMO_ROOT}/platform/pc/sound_kit.cpp
  ${DEMO_ROOT}/platform/pc/sound_stream.cpp
  ${DEMO_ROOT}/platform/pc/sync_delivery.cpp)
# The adapter's state, which the hosts' displays also read.
set(DEMO_VGA_SOURCES ${DEMO_ROOT}/platform/vga.cpp)
# The music engine under the sound kit.
set(DEMO_MUSIC_SOURCES ${DEMO_ROOT}/platform/music/music_engine.cpp ${DEMO_ROOT}/platform/music/xm_sync_reader.cpp)
# Whole-file reads from disk, for the hosts that have a file system.
set(DEMO_DISK_SOURCES ${DEMO_ROOT}/platform/disk_file.cpp)
# The file-system calls with paths in UTF-8: POSIX's, or on Windows the
# wide-character calls (platform/windows/).
if(WIN32)
  set(DEMO_FILES_SOURCES ${DEMO_ROOT}/platform/windows/file_system_windows.cpp
    ${DEMO_ROOT}/platform/windows/wide_text.cpp)
else()
  set(DEMO_FILES_SOURCES ${DEMO_ROOT}/platform/file_system.cpp)
endif()

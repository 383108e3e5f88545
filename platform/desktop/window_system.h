// Which window system the window goes to: on Linux the X server or Wayland
// compositor the environment names (window_system.cpp), on Windows its own
// (platform/windows/window_system_windows.cpp).
#pragma once

#include <string>

// There is a window system to try (a display server, or a video driver
// chosen for SDL).
bool window_system_available();
// Before SDL's video starts: tells SDL which of its drivers to try and
// returns where the window goes, for messages ("display :0").
std::string window_system_choose();

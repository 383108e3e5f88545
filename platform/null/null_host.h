// The null host: every frame wait returns at once (see null_host.cpp).
#pragma once

#include <functional>

// Called at every frame wait, before the frame is counted: a benchmark uses
// it to play the part of the music.
void null_host_on_wait(std::function<void()> hook);

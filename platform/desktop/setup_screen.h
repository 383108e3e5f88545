// The sound kit's set-up screen, drawn in the terminal: the sound settings
// and, where the picture can go to a window or the terminal, which of them.
#pragma once

#include "platform/desktop/setup_choice.h"
#include "platform/desktop/setup_model.h"

// Lets the user choose the settings, starting from `settings`, which hold
// the choice when the user accepts. Without a terminal to draw on, the
// settings are accepted as they are.
SetupOutcome run_setup_screen(SetupChoice& settings);

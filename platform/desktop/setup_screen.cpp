// Drawing the set-up screen in the terminal and reading its keys.
#include "platform/desktop/setup_screen.h"

#include <SDL.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/desktop/server_output.h"
#include "platform/desktop/quiet_stderr.h"
#include "platform/desktop/terminal.h"
#include "platform/desktop/terminal_display.h"
#include "platform/desktop/terminal_keys.h"
#include "platform/desktop/window.h"
#include "platform/desktop/window_system.h"

namespace {

// How long each read waits, so a quit request or a resize is noticed within this many milliseconds
// even with no key pressed.
constexpr int poll_ms = 100;

// The output devices SDL offers, by name.
std::vector<std::string> list_output_devices() {
    std::vector<std::string> names;
    // Asks SDL not to install its own signal handlers, so the terminal's handlers stay in place.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    const QuietStderr quiet;
    // If audio cannot start, the list stays empty and the screen offers only the default device
    // and no sound.
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return names;
    // The 0 asks for playback devices, not capture devices.
    const int count = SDL_GetNumAudioDevices(0);
    for (int i = 0; i < count; ++i)
        if (const char* name = SDL_GetAudioDeviceName(i, 0)) names.emplace_back(name);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return names;
}

void draw(const SetupModel& model) {
    // The whole screen is built in one string and written in one go.
    std::string screen = "\x1b[H\x1b[2J";
    screen += "\r\n  Set-up\r\n  ======\r\n\r\n";
    for (int line = 0; line < model.line_count(); ++line) {
        const bool chosen = line == model.line();
        char text[160];
        // `%-15s` pads the titles so the values line up. `snprintf` cuts off any line longer than
        // the buffer.
        std::snprintf(text, sizeof text, "  %s %-15s %s< %s >\x1b[0m\r\n", chosen ? ">" : " ", model.line_title(line),
                      chosen ? "\x1b[7m" : "", model.value_text(line).c_str());
        screen += text;
    }
    screen += "\r\n  Up/Down: choose a line   Left/Right: change it\r\n";
    screen += "  Enter: start the show    Esc: quit\r\n";
    std::fwrite(screen.data(), 1, screen.size(), stdout);
    std::fflush(stdout);
}

SetupKey setup_key(const TerminalKey& key) {
    switch (key.kind) {
        case TerminalKeyKind::up: return SetupKey::up;
        case TerminalKeyKind::down: return SetupKey::down;
        case TerminalKeyKind::left: return SetupKey::left;
        case TerminalKeyKind::right: return SetupKey::right;
        case TerminalKeyKind::enter: return SetupKey::enter;
        case TerminalKeyKind::escape: return SetupKey::escape;
        default: return SetupKey::other;
    }
}

}  // namespace

SetupOutcome run_setup_screen(SetupChoice& settings) {
    // With nothing to draw on, the caller goes on with its settings as given.
    if (!terminal_can_draw()) return SetupOutcome::accepted;

    // The display is a choice only when both a window and the terminal can
    // show the picture.
    const bool offer_display = window_system_available() && terminal_display_possible();
    // The server's name goes to the model for the device labels and is copied into the result
    // below.
    const std::string server = sound_server_wanted() ? sound_server_name() : std::string();
    SetupModel model(settings, list_output_devices(), offer_display, server);
    terminal_enter_raw();
    terminal_begin_screen();
    draw(model);
    SetupOutcome outcome = SetupOutcome::open;
    while (outcome == SetupOutcome::open) {
        if (quit_requested()) {
            outcome = SetupOutcome::cancelled;
            break;
        }
        const std::string bytes = terminal_read(poll_ms);
        // A resize or a resume from Ctrl+Z redraws the screen even when no key came.
        if (terminal_take_redraw_request()) draw(model);
        if (bytes.empty()) continue;
        // One read may hold several keys. Once a key ends the screen, the keys after it are
        // ignored.
        for (const TerminalKey& key : decode_terminal_keys(bytes)) {
            outcome = model.press(setup_key(key));
            if (outcome != SetupOutcome::open) break;
        }
        draw(model);
    }
    // Only the screen is ended here; the raw key mode set above stays for the rest of the run.
    terminal_end_screen();
    if (outcome == SetupOutcome::accepted) {
        // On a cancel, `settings` is left untouched.
        settings = model.settings();
        // `settings()` does not fill in the sound server, so it is copied from the server found
        // above.
        settings.sound_server = server;
    }
    return outcome;
}

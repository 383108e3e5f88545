// The set-up screen's choices and how the keys move through them, apart
// from any drawing: four lines for the sound (output device, mixing rate,
// output mode, interpolation), when the show can be seen either way a line
// for the display (window or terminal), and last the flashes (full or
// gentler), each with a list of values.
#pragma once

#include <string>
#include <vector>

#include "platform/desktop/setup_choice.h"

enum class SetupKey { up, down, left, right, enter, escape, other };
enum class SetupOutcome { open, accepted, cancelled };

class SetupModel {
public:
    // Starts from `current`; `devices` are the output devices on offer, by
    // name. The display line is there when `offer_display` is true.
    // `sound_server` names the sound server the default device plays
    // through (empty: none answers, so it is SDL audio's default); the
    // device line says which way the sound goes.
    SetupModel(const SetupChoice& current, std::vector<std::string> devices, bool offer_display = false,
               std::string sound_server = {});

    int line_count() const { return line_count_; }
    // Up and Down choose a line (wrapping around), Left and Right change its
    // value, Enter accepts, Esc cancels.
    SetupOutcome press(SetupKey key);

    int line() const { return line_; }
    const char* line_title(int line) const;
    std::string value_text(int line) const;
    // The settings as the lines now stand.
    SetupChoice settings() const;

private:
    int value_count(int line) const;
    // What a line sets: the display's line is there only when offered.
    int kind_of(int line) const;

    static constexpr int most_lines = 6;

    std::vector<std::string> devices_;
    std::string sound_server_;
    bool offer_display_ = false;
    int line_count_ = 5;
    int line_ = 0;
    int values_[most_lines] = {};
};

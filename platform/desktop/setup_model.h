// The sound set-up screen's choices and how the keys move through them,
// apart from any drawing: four lines (output device, mixing rate, output
// mode, interpolation), each with a list of values.
#pragma once

#include <string>
#include <vector>

#include "platform/desktop/kit_settings.h"

enum class SetupKey { up, down, left, right, enter, escape, other };
enum class SetupOutcome { open, accepted, cancelled };

class SetupModel {
public:
    static constexpr int line_count = 4;

    // Starts from `current`; `devices` are the output devices on offer, by name.
    SetupModel(const KitSettings& current, std::vector<std::string> devices);

    // Up and Down choose a line (wrapping around), Left and Right change its
    // value, Enter accepts, Esc cancels.
    SetupOutcome press(SetupKey key);

    int line() const { return line_; }
    const char* line_title(int line) const;
    std::string value_text(int line) const;
    // The settings as the lines now stand.
    KitSettings settings() const;

private:
    int value_count(int line) const;

    std::vector<std::string> devices_;
    int line_ = 0;
    int values_[line_count] = {};
};

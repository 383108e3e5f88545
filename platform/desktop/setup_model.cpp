// The set-up screen's lines, values and keys.
#include "platform/desktop/setup_model.h"

#include <algorithm>

namespace {

// Line indices, which also index `values_` and the titles. `kind_of` maps a shown line onto them,
// so without the display line the fifth shown line is the flashes.
constexpr int line_device = 0;
constexpr int line_rate = 1;
constexpr int line_mode = 2;
constexpr int line_interpolation = 3;
constexpr int line_display = 4;
constexpr int line_flashes = 5;

// Rates the rate line cycles through. A rate not in this list starts on index 1.
constexpr int rates[] = {22050, 44100, 48000};

struct OutputMode {
    const char* name;
    bool stereo;
    bool sixteen_bit;
};
// All four stereo and sixteen-bit pairs are here, so the constructor's search always finds the
// current format.
constexpr OutputMode modes[] = {
    {"Mono, 8 bits", false, false},
    {"Mono, 16 bits", false, true},
    {"Stereo, 8 bits", true, false},
    {"Stereo, 16 bits", true, true},
};

struct InterpolationName {
    const char* name;
    Interpolation interpolation;
};
constexpr InterpolationName interpolations[] = {
    {"None", Interpolation::nearest},
    {"Linear", Interpolation::linear},
    {"Spline", Interpolation::spline},
};

// Shown for the default device when no sound server is named, and after each named device.
const std::string sdl_audio = "SDL audio";

constexpr const char* displays[] = {"Window", "Terminal"};

constexpr const char* flashes[] = {"Full", "Gentler"};

// The array's length as an int, so the `%` wrapping in `press` stays in signed arithmetic with the
// values.
template <typename T, size_t n>
constexpr int count_of(const T (&)[n]) {
    return static_cast<int>(n);
}

}  // namespace

SetupModel::SetupModel(const SetupChoice& current, std::vector<std::string> devices, bool offer_display,
                       std::string sound_server)
    : devices_(std::move(devices)),
      sound_server_(std::move(sound_server)),
      offer_display_(offer_display),
      line_count_(offer_display ? 6 : 5) {
    // Device values: 0 the system's default, 1..n the named devices, n+1 no sound.
    int device = 0;
    // No sound takes the value one past the last device. With devices {"A", "B"}, the values are 0
    // default, 1 A, 2 B and 3 no sound.
    if (current.device == OutputDevice::none) device = static_cast<int>(devices_.size()) + 1;
    if (current.device == OutputDevice::named) {
        const auto found = std::find(devices_.begin(), devices_.end(), current.device_name);
        // A named device that is no longer listed is left at 0, the default device.
        if (found != devices_.end()) device = static_cast<int>(found - devices_.begin()) + 1;
    }
    values_[line_device] = device;

    values_[line_rate] = 1;
    for (int i = 0; i < count_of(rates); ++i)
        if (rates[i] == current.mix.format.rate) values_[line_rate] = i;

    values_[line_mode] = 3;
    for (int i = 0; i < count_of(modes); ++i)
        if (modes[i].stereo == current.mix.format.stereo && modes[i].sixteen_bit == current.mix.format.sixteen_bit)
            values_[line_mode] = i;

    values_[line_interpolation] = 1;
    for (int i = 0; i < count_of(interpolations); ++i)
        if (interpolations[i].interpolation == current.mix.interpolation) values_[line_interpolation] = i;
    // Stored even when the display line is hidden, so `settings` hands the current display back
    // unchanged.
    values_[line_display] = current.display == DisplayChoice::terminal ? 1 : 0;
    values_[line_flashes] = current.gentle_flashes ? 1 : 0;
}

int SetupModel::kind_of(int line) const {
    if (line < line_display) return line;
    return offer_display_ && line == line_display ? line_display : line_flashes;
}

int SetupModel::value_count(int line) const {
    switch (kind_of(line)) {
        // One value per device, plus the default and no sound.
        case line_device: return static_cast<int>(devices_.size()) + 2;
        case line_rate: return count_of(rates);
        case line_mode: return count_of(modes);
        case line_interpolation: return count_of(interpolations);
        case line_display: return count_of(displays);
        default: return count_of(flashes);
    }
}

SetupOutcome SetupModel::press(SetupKey key) {
    switch (key) {
        case SetupKey::up: line_ = (line_ + line_count_ - 1) % line_count_; break;
        case SetupKey::down: line_ = (line_ + 1) % line_count_; break;
        case SetupKey::left: {
            int& value = values_[kind_of(line_)];
            // The same wrap for values: Left on rate index 0 of 3 gives (0 + 2) % 3 = 2.
            value = (value + value_count(line_) - 1) % value_count(line_);
            break;
        }
        case SetupKey::right: {
            int& value = values_[kind_of(line_)];
            value = (value + 1) % value_count(line_);
            break;
        }
        // Enter and Esc change nothing and end the screen at once; every other key leaves it open.
        case SetupKey::enter: return SetupOutcome::accepted;
        case SetupKey::escape: return SetupOutcome::cancelled;
        case SetupKey::other: break;
    }
    return SetupOutcome::open;
}

const char* SetupModel::line_title(int line) const {
    constexpr const char* titles[most_lines] = {"Output device", "Mixing rate", "Output mode",
                                                "Interpolation", "Display",     "Flashes"};
    // The line is clamped, so a line out of range gets the first or last title rather than reading
    // past `titles`.
    return titles[kind_of(std::clamp(line, 0, line_count_ - 1))];
}

std::string SetupModel::value_text(int line) const {
    const int kind = kind_of(line);
    // Unlike `line_title`, no clamp here: the line must be one the model shows.
    const int value = values_[kind];
    switch (kind) {
        case line_device:
            if (value == 0) return "Default device (" + (sound_server_.empty() ? sdl_audio : sound_server_) + ")";
            // Only device count + 1 gets past the checks above, and it is no sound.
            if (value > static_cast<int>(devices_.size())) return "No sound";
            return devices_[static_cast<size_t>(value - 1)] + " (" + sdl_audio + ")";
        case line_rate: return std::to_string(rates[value]) + " Hz";
        case line_mode: return modes[value].name;
        case line_interpolation: return interpolations[value].name;
        case line_display: return displays[value];
        default: return flashes[value];
    }
}

// Reverses the constructor's mapping: 0 is the default device, 1 to n name the devices, and n+1 is
// no sound.
SetupChoice SetupModel::settings() const {
    SetupChoice chosen;
    const int device = values_[line_device];
    if (device == 0) {
        chosen.device = OutputDevice::system_default;
    } else if (device > static_cast<int>(devices_.size())) {
        chosen.device = OutputDevice::none;
    } else {
        chosen.device = OutputDevice::named;
        chosen.device_name = devices_[static_cast<size_t>(device - 1)];
    }
    chosen.mix.format.rate = rates[values_[line_rate]];
    chosen.mix.format.stereo = modes[values_[line_mode]].stereo;
    chosen.mix.format.sixteen_bit = modes[values_[line_mode]].sixteen_bit;
    chosen.mix.interpolation = interpolations[values_[line_interpolation]].interpolation;
    // Only value 1 means the terminal, so any other value gives the window.
    chosen.display = values_[line_display] == 1 ? DisplayChoice::terminal : DisplayChoice::window;
    chosen.gentle_flashes = values_[line_flashes] == 1;
    return chosen;
}

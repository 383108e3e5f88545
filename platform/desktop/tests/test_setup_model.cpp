// The set-up screen's lines and keys.
#include <gtest/gtest.h>

#include "platform/desktop/setup_model.h"

namespace {

// The device list these tests assume runs default, then these two names in order, then "No sound",
// and wraps at both ends.
const std::vector<std::string> two_devices{"Speakers", "Headphones"};

TEST(SetupModel, OffersTheDefaultsFirst) {
    const SetupModel model(SetupChoice{}, two_devices);
    EXPECT_EQ(model.line(), 0);
    EXPECT_EQ(model.value_text(0), "Default device (SDL audio)");
    EXPECT_EQ(model.value_text(1), "44100 Hz");
    EXPECT_EQ(model.value_text(2), "Stereo, 16 bits");
    EXPECT_EQ(model.value_text(3), "Linear");
    EXPECT_EQ(model.value_text(4), "Full");
    const SetupChoice chosen = model.settings();
    EXPECT_EQ(chosen.device, OutputDevice::system_default);
    EXPECT_EQ(chosen.mix.format.rate, 44100);
    EXPECT_TRUE(chosen.mix.format.stereo);
    EXPECT_TRUE(chosen.mix.format.sixteen_bit);
    EXPECT_EQ(chosen.mix.interpolation, Interpolation::linear);
    EXPECT_FALSE(chosen.gentle_flashes);
}

// Left and right change the value on the current line, up and down move between lines and wrap,
// and any key but enter or escape leaves the screen open.
TEST(SetupModel, ArrowKeysMoveAndChangeEnterAcceptsEscCancels) {
    using Key = SetupKey;
    SetupModel model(SetupChoice{}, two_devices);
    const Key keys[] = {Key::right, Key::right, Key::down, Key::right, Key::down, Key::left,
                        Key::left,  Key::up,    Key::up,   Key::up,    Key::left, Key::other};
    for (Key key : keys) EXPECT_EQ(model.press(key), SetupOutcome::open);
    // Device: two to the right is the second named one. Rate: 48000. Mode:
    // two to the left of stereo 16 is mono 16. Up three from line 2 wraps to
    // line 4, the flashes: one to the left of full is gentler. Up once more
    // is line 3: interpolation one to the left of linear.
    EXPECT_EQ(model.line(), 4);
    EXPECT_TRUE(model.settings().gentle_flashes);
    EXPECT_EQ(model.press(Key::up), SetupOutcome::open);
    EXPECT_EQ(model.press(Key::left), SetupOutcome::open);
    EXPECT_EQ(model.line(), 3);
    const SetupChoice chosen = model.settings();
    EXPECT_EQ(chosen.device, OutputDevice::named);
    EXPECT_EQ(chosen.device_name, "Headphones");
    EXPECT_EQ(chosen.mix.format.rate, 48000);
    EXPECT_FALSE(chosen.mix.format.stereo);
    EXPECT_TRUE(chosen.mix.format.sixteen_bit);
    EXPECT_EQ(chosen.mix.interpolation, Interpolation::nearest);
    EXPECT_TRUE(chosen.gentle_flashes);
    // Enter still returns accepted even after other keys, and escape still returns cancelled right
    // after an accept, so the model does not close itself.
    EXPECT_EQ(model.press(Key::enter), SetupOutcome::accepted);
    EXPECT_EQ(model.press(Key::escape), SetupOutcome::cancelled);
}

// Left from the default wraps to the last entry, "No sound"; right from there wraps back to the
// default.
TEST(SetupModel, DeviceListEndsWithNoSoundAndWraps) {
    SetupModel model(SetupChoice{}, two_devices);
    model.press(SetupKey::left);
    EXPECT_EQ(model.value_text(0), "No sound");
    EXPECT_EQ(model.settings().device, OutputDevice::none);
    model.press(SetupKey::right);
    EXPECT_EQ(model.value_text(0), "Default device (SDL audio)");

    // With no named devices the list is just default then "No sound", so one step right reaches
    // none.
    SetupModel without_devices(SetupChoice{}, {});
    without_devices.press(SetupKey::right);
    EXPECT_EQ(without_devices.settings().device, OutputDevice::none);
}

// The device line says which way the sound goes: the default device through
// the sound server when one answers, SDL audio otherwise and for every
// device picked by name.
TEST(SetupModel, DeviceLineSaysWhichWayTheSoundGoes) {
    // The fourth argument names the sound server; when it is non-empty, only the default device's
    // text shows that name, and a named device still goes through SDL audio.
    SetupModel with_server(SetupChoice{}, two_devices, false, "PulseAudio 16.1");
    EXPECT_EQ(with_server.value_text(0), "Default device (PulseAudio 16.1)");
    with_server.press(SetupKey::right);
    EXPECT_EQ(with_server.value_text(0), "Speakers (SDL audio)");
    EXPECT_EQ(with_server.settings().device_name, "Speakers");
    // An empty server name falls back to "SDL audio" on the default line.
    const SetupModel without_server(SetupChoice{}, two_devices, false, "");
    EXPECT_EQ(without_server.value_text(0), "Default device (SDL audio)");
}

TEST(SetupModel, StartsFromTheCurrentSettings) {
    SetupChoice current;
    current.device = OutputDevice::named;
    current.device_name = "Headphones";
    // The mix is given as {{rate, stereo, sixteen_bit}, interpolation}, so this is 22050 Hz, mono,
    // 8 bits, spline.
    current.mix = {{22050, false, false}, Interpolation::spline};
    const SetupModel model(current, two_devices);
    EXPECT_EQ(model.value_text(0), "Headphones (SDL audio)");
    EXPECT_EQ(model.value_text(1), "22050 Hz");
    EXPECT_EQ(model.value_text(2), "Mono, 8 bits");
    EXPECT_EQ(model.value_text(3), "Spline");
    EXPECT_EQ(model.value_text(4), "Full");
    // The flashes line reads "Gentler" when gentle_flashes is set and "Full" otherwise.
    current.gentle_flashes = true;
    EXPECT_EQ(SetupModel(current, two_devices).value_text(4), "Gentler");
    EXPECT_TRUE(SetupModel(current, two_devices).settings().gentle_flashes);
}

// The Display line appears only when the third constructor argument is true; without it there are
// five lines, and settings() passes the display choice through unchanged.
TEST(SetupModel, OffersTheDisplayOnlyWhenAskedAndKeepsTheChoiceOtherwise) {
    SetupChoice terminal;
    terminal.display = DisplayChoice::terminal;
    SetupModel sound_only(terminal, two_devices);
    EXPECT_EQ(sound_only.line_count(), 5);
    EXPECT_STREQ(sound_only.line_title(4), "Flashes");
    for (int i = 0; i < 5; ++i) sound_only.press(SetupKey::down);
    EXPECT_EQ(sound_only.line(), 0) << "five lines wrap around";
    EXPECT_EQ(sound_only.settings().display, DisplayChoice::terminal);

    SetupModel both(SetupChoice{}, two_devices, true);
    EXPECT_EQ(both.line_count(), 6);
    EXPECT_STREQ(both.line_title(5), "Flashes") << "the flashes stay last";
    both.press(SetupKey::up);
    both.press(SetupKey::up);
    EXPECT_EQ(both.line(), 4);
    EXPECT_STREQ(both.line_title(4), "Display");
    EXPECT_EQ(both.value_text(4), "Window");
    EXPECT_EQ(both.settings().display, DisplayChoice::window);
    both.press(SetupKey::right);
    EXPECT_EQ(both.value_text(4), "Terminal");
    EXPECT_EQ(both.settings().display, DisplayChoice::terminal);
    // The display has two values, so a second right wraps from Terminal back to Window.
    both.press(SetupKey::right);
    EXPECT_EQ(both.settings().display, DisplayChoice::window);
    EXPECT_EQ(SetupModel(terminal, two_devices, true).value_text(4), "Terminal");
    EXPECT_FALSE(both.settings().gentle_flashes) << "the display's line leaves the flashes alone";
}

}  // namespace

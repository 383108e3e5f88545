// demo-capture's command line: what it accepts and what it refuses.
#include <gtest/gtest.h>

#include "platform/capture/capture_options.h"

namespace {

// One accepted command line: its words, the words expected to pass on to the demo, and the
// expected frame limit, with 0 when none is given.
struct Accepted {
    std::vector<std::string> words;
    std::vector<std::string> demo_args;
    uint64_t max_frames;
};

// Prints the words in braces so a failing case shows the command line it was given.
void PrintTo(const std::vector<std::string>& words, std::ostream* os) {
    *os << "{";
    for (const std::string& word : words) *os << " " << word;
    *os << " }";
}

void PrintTo(const Accepted& c, std::ostream* os) { PrintTo(c.words, os); }

class CaptureOptionsAccepted : public ::testing::TestWithParam<Accepted> {};

// Only the split between capture options and demo words and the frame limit are checked here.
TEST_P(CaptureOptionsAccepted, SplitsOptionsFromTheDemosArgument) {
    CaptureOptions options;
    std::string error;
    ASSERT_TRUE(parse_capture_options(GetParam().words, options, error)) << error;
    EXPECT_EQ(options.demo_args, GetParam().demo_args);
    EXPECT_EQ(options.max_frames, GetParam().max_frames);
}

// A bare -- ends the options, and so does the first word that is not a capture option: after 2, a
// following --video is a demo word. Both --max-frames 20000 and --max-frames=70 are read, and a
// seed of 255 is accepted.
INSTANTIATE_TEST_SUITE_P(Forms, CaptureOptionsAccepted,
                         ::testing::Values(Accepted{{}, {}, 0}, Accepted{{"3"}, {"3"}, 0},
                                           Accepted{{"--max-frames", "20000", "--", "-loop"}, {"-loop"}, 20000},
                                           Accepted{{"--max-frames", "20000", "-loop"}, {"-loop"}, 20000},
                                           Accepted{{"--max-frames=70", "-2"}, {"-2"}, 70},
                                           Accepted{{"--", "--video", "x"}, {"--video", "x"}, 0},
                                           Accepted{{"2", "--video"}, {"2", "--video"}, 0},
                                           Accepted{{"--seed", "255", "abc"}, {"abc"}, 0}));

// One command line sets every option, in both the separate-value and the = forms, and leaves no
// words for the demo.
TEST(CaptureOptions, ReadsEveryOption) {
    CaptureOptions options;
    std::string error;
    ASSERT_TRUE(parse_capture_options(
        {"--video", "v.mp4", "--wav=a.wav", "--frames", "f", "--range", "10:20", "--syncs", "s.csv", "--seed", "42",
         "--dir", "show", "--rate", "22050", "--quality", "best", "--threads", "3", "--size", "3200x2400", "--fps=60",
         "--gentle-flashes"},
        options, error))
        << error;
    EXPECT_EQ(options.video, "v.mp4");
    EXPECT_EQ(options.wav, "a.wav");
    EXPECT_EQ(options.frames, "f");
    EXPECT_TRUE(options.has_range);
    EXPECT_EQ(options.range_first, 10u);
    EXPECT_EQ(options.range_last, 20u);
    EXPECT_EQ(options.syncs, "s.csv");
    EXPECT_EQ(options.seed, 42);
    EXPECT_EQ(options.dir, "show");
    EXPECT_EQ(options.rate, 22050);
    EXPECT_EQ(options.quality, VideoQuality::best);
    EXPECT_EQ(options.threads, 3);
    EXPECT_EQ(options.scale, 2);
    EXPECT_TRUE(options.has_size);
    EXPECT_EQ(options.fps, 60);
    EXPECT_TRUE(options.gentle_flashes);
    EXPECT_TRUE(options.demo_args.empty());

    // Only --quality is given, so the other fields show their defaults: no thread count, scale 1,
    // no frame rate and full flashes. A CaptureOptions that was never parsed has normal quality.
    CaptureOptions defaults;
    ASSERT_TRUE(parse_capture_options({"--quality=draft"}, defaults, error)) << error;
    EXPECT_EQ(defaults.quality, VideoQuality::draft);
    EXPECT_EQ(defaults.threads, 0);
    EXPECT_EQ(defaults.scale, 1);
    EXPECT_EQ(defaults.fps, 0);
    EXPECT_FALSE(defaults.gentle_flashes) << "full flashes unless asked";
    EXPECT_EQ(CaptureOptions{}.quality, VideoQuality::normal);

    // Lossless quality is accepted for a video at the default size; the refused cases show it
    // refused once a --size other than 320x200 is added.
    CaptureOptions master;
    ASSERT_TRUE(parse_capture_options({"--video", "m.mkv", "--quality", "lossless"}, master, error)) << error;
    EXPECT_EQ(master.quality, VideoQuality::lossless);
}

// A command line and the sound rate expected after parsing it.
struct RateCase {
    std::vector<std::string> words;
    int rate;
};

void PrintTo(const RateCase& c, std::ostream* os) { PrintTo(c.words, os); }

class CaptureOptionsRate : public ::testing::TestWithParam<RateCase> {};

// Sound for a video is mixed at video's 48 kHz unless --rate says other.
TEST_P(CaptureOptionsRate, DefaultsToTheRateOfItsOutputs) {
    // Without --video the rate is 44100, even when no output is named; any --video makes it 48000
    // even with a WAV beside it; an explicit --rate wins in either case.
    CaptureOptions options;
    std::string error;
    ASSERT_TRUE(parse_capture_options(GetParam().words, options, error)) << error;
    EXPECT_EQ(options.rate, GetParam().rate);
}

INSTANTIATE_TEST_SUITE_P(Outputs, CaptureOptionsRate,
                         ::testing::Values(RateCase{{"--wav", "a.wav"}, 44100}, RateCase{{}, 44100},
                                           RateCase{{"--video", "v.mp4"}, 48000},
                                           RateCase{{"--video", "v.mkv", "--wav", "a.wav"}, 48000},
                                           RateCase{{"--video", "v.mp4", "--rate", "44100"}, 44100},
                                           RateCase{{"--rate=32000", "--wav", "a.wav"}, 32000}));

// A command line that must be refused and a piece of text its error must contain.
struct Refused {
    std::vector<std::string> words;
    const char* message_part;
};

void PrintTo(const Refused& c, std::ostream* os) { PrintTo(c.words, os); }

class CaptureOptionsRefused : public ::testing::TestWithParam<Refused> {};

// Only part of the message is matched, so wording around the named option can change without
// breaking these cases.
TEST_P(CaptureOptionsRefused, SaysWhatIsWrong) {
    CaptureOptions options;
    std::string error;
    EXPECT_FALSE(parse_capture_options(GetParam().words, options, error));
    EXPECT_NE(error.find(GetParam().message_part), std::string::npos) << error;
}

// Bounds seen across the cases: a seed of 256 or with trailing text is refused while 255 is
// accepted; threads 0 and 17 are refused while 3 is accepted; fps 0, 71 and 59.94 are refused
// while 60 is accepted. A --range that runs backwards or lacks a colon is refused, as is an empty
// value after =, and --gentle-flashes takes no value at all.
INSTANTIATE_TEST_SUITE_P(
    Mistakes, CaptureOptionsRefused,
    ::testing::Values(Refused{{"--bogus"}, "unknown option --bogus"}, Refused{{"-x"}, "unknown option -x"},
                      Refused{{"--video"}, "--video needs a value"}, Refused{{"--wav="}, "--wav needs a value"},
                      Refused{{"--seed", "256"}, "--seed"}, Refused{{"--seed", "7x"}, "--seed"},
                      Refused{{"--max-frames", "0"}, "--max-frames"}, Refused{{"--max-frames", "-5"}, "--max-frames"},
                      Refused{{"--frames", "f", "--range", "9:3"}, "--range"},
                      Refused{{"--frames", "f", "--range", "9"}, "--range"},
                      Refused{{"--quality", "fine"}, "--quality"}, Refused{{"--threads", "0"}, "--threads"},
                      Refused{{"--threads", "17"}, "--threads"}, Refused{{"--rate", "1000"}, "--rate"},
                      Refused{{"--size", "1920x1080"}, "--size"}, Refused{{"--size", "3200"}, "--size"},
                      Refused{{"--fps", "0"}, "--fps"}, Refused{{"--fps", "71"}, "--fps"},
                      Refused{{"--fps", "59.94"}, "--fps"},
                      Refused{{"--video", "m.mkv", "--quality", "lossless", "--size", "3200x2400"}, "320x200"},
                      Refused{{"--gentle-flashes=yes"}, "--gentle-flashes takes no value"}));

}  // namespace

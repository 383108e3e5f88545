// What demo-capture leaves on disk when it is refused, when the show fails,
// when the disk fills and when it is stopped by a signal: a file under a
// final name is always whole, and a file the user had before a run that did
// not complete keeps its bytes.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>

#include "platform/capture/tests/capture_child.h"

using namespace capture_test;

namespace {

// Written into every file that exists before a run; reading back exactly these bytes afterwards
// shows the run left that file alone.
const std::string earlier_bytes = "an earlier file the user keeps\n";
// 1 shifted left by 30 is 1073741824 bytes, the length the two huge module kinds are stretched to.
constexpr uint64_t gib = uint64_t{1} << 30;

// Every file (not directory) under `dir`, as a path relative to it.
std::set<std::string> files_under(const fs::path& dir) {
    std::set<std::string> files;
    // symlink_status judges each entry as itself, so a link from a case's links (such as pic.pcx
    // into show/) is listed as a file rather than followed; the recursive iterator also does not
    // descend through links to directories by default.
    for (const auto& entry : fs::recursive_directory_iterator(dir))
        if (!fs::is_directory(entry.symlink_status())) files.insert(entry.path().lexically_relative(dir).string());
    return files;
}

// A file as a complete output of its kind.
bool whole(const fs::path& path) {
    // Only the four output kinds are known; any other extension returns false, so an unexpected
    // file listed in made fails the check.
    const std::string ext = path.extension().string();
    if (ext == ".wav") {
        const Wav wav = read_wav(path);
        // A header that parses but holds zero frames does not count as whole.
        return wav.valid && wav.frames > 0;
    }
    if (ext == ".csv") {
        const std::string text = read_text(path);
        // rfind at position 0 is a starts-with test for the exact header line; because it fails on
        // empty text, back() is never reached for an empty file.
        return text.rfind("frame,sample,order,pattern,row,channel,value\n", 0) == 0 && text.back() == '\n';
    }
    if (ext == ".png") {
        const IndexedPng png = read_indexed_png(path);
        // A frame must decode as an indexed PNG of exactly 320 by 200 pixels.
        return png.valid && png.width == 320 && png.height == 200;
    }
    if (ext == ".mp4") {
        const std::string text = read_text(path);
        // The size test runs first, so substr(4, 4) always has bytes to read; "ftyp" at offset 4
        // is the type of the first box in an MP4, and the 1000-byte floor keeps a bare header from
        // passing.
        return text.size() > 1000 && text.substr(4, 4) == "ftyp";
    }
    return false;
}

// When copy_show is given no file to replace, the kind is ignored, which is why callers pass
// garbage there.
enum class Kind { garbage, huge_zeros, huge_xm, fifo, directory, dev_zero, no_syncs };

// A module like the show's, made without its sync commands.
std::string module_without_syncs() {
    // Built on the first call and kept for the rest of the test process; if the build fails the
    // bytes stay empty and the next call tries again.
    static std::string bytes;
    if (bytes.empty()) {
        ScratchDir dir;
        // The generator's output goes to /dev/null and the scratch directory lasts only for this
        // block; just the module's bytes are kept.
        const std::string command = std::string(MAKE_MUSIC_PATH) + " --no-sync " + quoted(dir.path()) + " > /dev/null";
        EXPECT_EQ(std::system(command.c_str()), 0);
        bytes = read_text(dir / "vexalun4.xm");
    }
    return bytes;
}

void replace(const fs::path& file, Kind kind) {
    // The copied file is removed first because mkfifo, create_directory and create_symlink would
    // not replace a file already standing at that name.
    fs::remove(file);
    switch (kind) {
        case Kind::garbage: std::ofstream(file) << "This is not a tracker module.\n"; break;
        case Kind::huge_zeros:
        case Kind::huge_xm:
            // Sparse: a gibibyte that takes no room.
            std::ofstream(file) << (kind == Kind::huge_xm ? "Extended Module: " : "");
            // resize_file pads with zero bytes, so huge_xm is the 17-byte XM signature followed by
            // zeros and huge_zeros is zeros throughout.
            fs::resize_file(file, gib);
            break;
        // A failed ASSERT here returns only from replace; the calling test goes on with whatever
        // is left at that path.
        case Kind::fifo: ASSERT_EQ(mkfifo(file.c_str(), 0644), 0); break;
        case Kind::directory: fs::create_directory(file); break;
        // The module name then resolves to a character device that yields zeros without end.
        case Kind::dev_zero: fs::create_symlink("/dev/zero", file); break;
        // Binary mode writes the module's bytes unchanged.
        case Kind::no_syncs: std::ofstream(file, std::ios::binary) << module_without_syncs(); break;
    }
}

// The show's files copied into `dir`/show, one of them replaced.
void copy_show(const ScratchDir& dir, const char* replaced, Kind kind) {
    fs::create_directory(dir / "show");
    // The copy is flat: only the top level of SHOW_DIR is copied, one file per entry.
    for (const auto& entry : fs::directory_iterator(SHOW_DIR))
        fs::copy_file(entry.path(), dir / "show" / entry.path().filename());
    // The replacement happens after the full copy, so every other file in show/ is the genuine
    // one.
    if (replaced != nullptr) replace(dir / "show" / replaced, kind);
}

// The show's files other than `replaced` still hold their own bytes.
void expect_show_untouched(const ScratchDir& dir, const char* replaced) {
    // Each copy is compared byte for byte with its source in SHOW_DIR, which catches an output
    // written over one of the show's files; the replaced file is skipped because it differs on
    // purpose.
    for (const auto& entry : fs::directory_iterator(SHOW_DIR)) {
        const std::string name = entry.path().filename().string();
        if (replaced != nullptr && name == replaced) continue;
        EXPECT_EQ(read_text(dir / "show" / name), read_text(entry.path())) << name << " changed";
    }
}

struct FileCase {
    // Used as the test's name by the name generator and by PrintTo.
    const char* name;
    const char* replaced;  // one of the show's files, replaced as `kind` says; nullptr: none
    Kind kind;
    std::vector<std::string> earlier;                        // files holding earlier_bytes before the run
    std::vector<std::pair<std::string, std::string>> links;  // symbolic link, its target
    std::vector<std::string> words;                          // after --dir show
    // Expected exit status: 2 for a refused command line, 0 for a run that completes, 255 when the
    // show itself fails (all with the MIDAS error messages).
    int status;
    const char* message;            // a part of what it prints
    std::vector<std::string> made;  // files whole afterwards
};

// Lets gtest print a failing case by its name instead of dumping the struct's bytes.
void PrintTo(const FileCase& c, std::ostream* os) { *os << c.name; }

class CaptureFiles : public ::testing::TestWithParam<FileCase> {};

// Order: set up the show and earlier files, run the child, check how it ended, then check that
// exactly the expected files exist, that outputs are whole, that earlier files kept their bytes
// and that the show is unchanged.
TEST_P(CaptureFiles, LeaveOnlyWholeOutputsAndEarlierFilesIntact) {
    // SHOW_DIR is a string literal, so it joins the message by plain literal concatenation.
    ASSERT_TRUE(show_files_present()) << "the show's files are missing from " SHOW_DIR;
    const FileCase& c = GetParam();
    ScratchDir dir;
    copy_show(dir, c.replaced, c.kind);
    for (const std::string& name : c.earlier) std::ofstream(dir / name) << earlier_bytes;
    // The link target is made absolute so the link resolves the same from any working directory
    // the child uses.
    for (const auto& [link, target] : c.links) fs::create_symlink(fs::absolute(dir / target), dir / link);

    ChildOptions options;
    // Every case runs against the copied show; the case's own words follow --dir show.
    options.words = {"--dir", "show"};
    options.words.insert(options.words.end(), c.words.begin(), c.words.end());
    options.time_limit_seconds = 120;
    const ChildEnd end = run_capture_child(dir, options);

    // A timeout is checked first, since a child that was killed for running too long has no
    // meaningful status.
    ASSERT_FALSE(end.timed_out) << "still running after two minutes";
    ASSERT_TRUE(end.exited) << "ended by signal " << end.signal << "\n" << end.err;
    EXPECT_EQ(end.status, c.status) << end.out << end.err;
    // The message may appear on either stream, so both are searched together.
    EXPECT_NE((end.out + end.err).find(c.message), std::string::npos) << end.out << end.err;

    // Every file outside show/ must be a made output, an earlier file or a link; anything else,
    // such as a leftover temporary file, makes the sets differ.
    std::set<std::string> expected{c.made.begin(), c.made.end()};
    expected.insert(c.earlier.begin(), c.earlier.end());
    for (const auto& link : c.links) expected.insert(link.first);
    std::set<std::string> found = files_under(dir.path());
    // Entries under show/ are dropped here because expect_show_untouched checks them against their
    // sources.
    std::erase_if(found, [](const std::string& name) { return name.rfind("show/", 0) == 0; });
    EXPECT_EQ(found, expected) << "files other than those expected (temporary files?) in " << dir.path();
    for (const std::string& name : c.made) {
        EXPECT_TRUE(whole(dir / name)) << name << " is not a whole output";
    }
    for (const std::string& name : c.earlier) {
        // An earlier file that is also in made was meant to be replaced, so it is checked as whole
        // rather than as unchanged.
        if (std::find(c.made.begin(), c.made.end(), name) != c.made.end()) continue;
        EXPECT_EQ(read_text(dir / name), earlier_bytes) << name << " lost its bytes";
    }
    expect_show_untouched(dir, c.replaced);
}

// The show's module file, named as the file to replace in the show-failure cases.
const char* const module = "vexalun4.xm";

// The range_past_the_end case expects no made files; because files_under lists only files, an
// empty fr directory left behind still matches. 18446744073709551615 is the largest 64-bit
// unsigned value.
INSTANTIATE_TEST_SUITE_P(
    Cases, CaptureFiles,
    ::testing::Values(
        // Refused before anything is written: earlier files keep their bytes.
        FileCase{"refused_syncs_keeps_an_earlier_video",
                 nullptr,
                 {},
                 {"keep.mp4"},
                 {},
                 {"--video", "keep.mp4", "--syncs", "/nonexistent-dir/x.csv", "--max-frames", "5"},
                 2,
                 "cannot write /nonexistent-dir/x.csv: No such file or directory",
                 {}},
        FileCase{"refused_wav_keeps_an_earlier_sync_log",
                 nullptr,
                 {},
                 {"keep.csv"},
                 {},
                 {"--syncs", "keep.csv", "--wav", "/nonexistent-dir/x.wav", "--max-frames", "5"},
                 2,
                 "cannot write /nonexistent-dir/x.wav",
                 {}},
        FileCase{"wav_onto_the_module",
                 nullptr,
                 {},
                 {},
                 {},
                 {"--wav", "show/vexalun4.xm", "--max-frames", "5"},
                 2,
                 "is the show's own file vexalun4.xm",
                 {}},
        FileCase{"sync_log_through_a_link_to_a_picture",
                 nullptr,
                 {},
                 {},
                 {{"pic.pcx", "show/presid.pcx"}},
                 {"--syncs", "pic.pcx", "--max-frames", "5"},
                 2,
                 "is the show's own file presid.pcx",
                 {}},
        FileCase{"one_new_file_twice",
                 nullptr,
                 {},
                 {},
                 {},
                 {"--wav", "a.wav", "--syncs", "./a.wav"},
                 2,
                 "--wav and --syncs name the same file",
                 {}},
        FileCase{"one_earlier_file_under_two_names",
                 nullptr,
                 {},
                 {"a.wav"},
                 {{"b.wav", "a.wav"}},
                 {"--wav", "a.wav", "--syncs", "b.wav"},
                 2,
                 "name the same file",
                 {}},
        FileCase{"output_onto_a_directory",
                 nullptr,
                 {},
                 {},
                 {},
                 {"--wav", "show", "--max-frames", "5"},
                 2,
                 "cannot write",
                 {}},
        // A run that completes replaces earlier files with whole ones.
        FileCase{"complete_run_replaces_earlier_files",
                 nullptr,
                 {},
                 {"keep.wav", "keep.csv"},
                 {},
                 {"--wav", "keep.wav", "--syncs", "keep.csv", "--frames", "fr", "--range", "3:4", "--max-frames", "10"},
                 0,
                 "Greets go out to:",
                 {"keep.wav", "keep.csv", "fr/frame-000003.png", "fr/frame-000004.png"}},
        FileCase{"largest_frame_limit_runs_the_cycle",
                 nullptr,
                 {},
                 {},
                 {},
                 {"--syncs", "s.csv", "--max-frames", "18446744073709551615"},
                 0,
                 "Greets go out to:",
                 {"s.csv"}},
        FileCase{"range_past_the_end_says_so",
                 nullptr,
                 {},
                 {},
                 {},
                 {"--frames", "fr", "--range", "20000:30000"},
                 0,
                 "no frame in 20000..30000: the show ended at frame 14",
                 {}},
        // The show fails: its outputs go, earlier files stay.
        FileCase{"sound_error_keeps_earlier_files",
                 module,
                 Kind::garbage,
                 {"keep.wav", "keep.csv"},
                 {},
                 {"--wav", "keep.wav", "--syncs", "keep.csv"},
                 255,
                 "MIDAS error: The file is not an XM module",
                 {}},
        FileCase{"huge_module",
                 module,
                 Kind::huge_xm,
                 {"keep.wav"},
                 {},
                 {"--wav", "keep.wav"},
                 255,
                 "MIDAS error: The module file is too large",
                 {}},
        FileCase{"huge_file_of_zeros_as_module",
                 module,
                 Kind::huge_zeros,
                 {},
                 {},
                 {"--wav", "a.wav"},
                 255,
                 "MIDAS error: The file is not an XM module",
                 {}},
        FileCase{"module_is_a_fifo",
                 module,
                 Kind::fifo,
                 {},
                 {},
                 {"--wav", "a.wav"},
                 255,
                 "MIDAS error: Cannot open the module file",
                 {}},
        FileCase{"module_is_a_directory",
                 module,
                 Kind::directory,
                 {},
                 {},
                 {"--wav", "a.wav"},
                 255,
                 "MIDAS error: Cannot open the module file",
                 {}},
        FileCase{"module_links_to_dev_zero",
                 module,
                 Kind::dev_zero,
                 {},
                 {},
                 {"--wav", "a.wav"},
                 255,
                 "MIDAS error: Cannot open the module file",
                 {}},
        // A picture or texture that is not a regular file reads as missing.
        FileCase{"picture_is_a_fifo",
                 "presid.pcx",
                 Kind::fifo,
                 {},
                 {},
                 {"--syncs", "s.csv", "--max-frames", "5"},
                 0,
                 "Couldn't find presid.pcx!",
                 {"s.csv"}},
        FileCase{"picture_is_a_directory",
                 "presid.pcx",
                 Kind::directory,
                 {},
                 {},
                 {"--syncs", "s.csv", "--max-frames", "5"},
                 0,
                 "Couldn't find presid.pcx!",
                 {"s.csv"}},
        FileCase{"texture_is_a_fifo",
                 "plasma.dat",
                 Kind::fifo,
                 {},
                 {},
                 {"--syncs", "s.csv", "--max-frames", "5"},
                 0,
                 "Couldn't find plasma.dat!",
                 {"s.csv"}},
        FileCase{"texture_is_a_directory",
                 "plasma.dat",
                 Kind::directory,
                 {},
                 {},
                 {"--syncs", "s.csv", "--max-frames", "5"},
                 0,
                 "Couldn't find plasma.dat!",
                 {"s.csv"}},
        // Without sync commands the show cannot end by itself.
        FileCase{"module_without_syncs_and_no_limit",
                 module,
                 Kind::no_syncs,
                 {"keep.wav"},
                 {},
                 {"--wav", "keep.wav"},
                 2,
                 "the module has no sync commands: the show will not end by itself; use --max-frames",
                 {}},
        FileCase{"module_without_syncs_and_a_limit",
                 module,
                 Kind::no_syncs,
                 {},
                 {},
                 {"--wav", "n.wav", "--max-frames", "20"},
                 0,
                 "the module has no sync commands",
                 {"n.wav"}}),
    [](const ::testing::TestParamInfo<FileCase>& info) { return std::string(info.param.name); });

// A 1 GiB module is refused from its size, without reading it: under a
// 256 MiB address-space limit the run still ends in the kit's error, in a
// few MiB of memory.
TEST(CaptureHugeModule, IsRefusedUnderAMemoryLimitWithoutReadingIt) {
#ifdef __SANITIZE_ADDRESS__
    // AddressSanitizer reserves terabytes of address space for its shadow
    // memory, so the program cannot even start under the limit used here.
    GTEST_SKIP() << "the address-space limit leaves no room for AddressSanitizer";
#endif
    // Each case below gets its own scratch directory, so the two runs cannot see each other's
    // files.
    ASSERT_TRUE(show_files_present());
    // A huge file that starts like an XM module is refused as too large; a huge file of zeros is
    // refused as not being an XM module.
    const std::pair<Kind, const char*> cases[] = {{Kind::huge_xm, "MIDAS error: The module file is too large"},
                                                  {Kind::huge_zeros, "MIDAS error: The file is not an XM module"}};
    for (const auto& [kind, message] : cases) {
        ScratchDir dir;
        copy_show(dir, module, kind);
        ChildOptions options;
        options.words = {"--dir", "show", "--wav", "a.wav"};
        // 256 shifted left by 20 is 268435456 bytes, a 256 MiB address-space limit.
        options.address_space = 256u << 20;
        const ChildEnd end = run_capture_child(dir, options);
        ASSERT_TRUE(end.exited) << "ended by signal " << end.signal << "\n" << end.err;
        EXPECT_EQ(end.status, 255) << end.out << end.err;
        EXPECT_NE(end.out.find(message), std::string::npos) << end.out << end.err;
        // 32 * 1024 KiB is a 32 MiB ceiling on peak resident size, far below the 1 GiB file, so
        // the file cannot have been read into memory.
        EXPECT_LT(end.peak_kib, 32 * 1024) << "peak resident size in KiB";
        // The show failed before any audio was kept, so no WAV may remain.
        EXPECT_FALSE(fs::exists(dir / "a.wav"));
    }
}

// Files under `dir` whose names are not those of outputs: temporary files.
std::vector<std::string> stray_files(const fs::path& dir, const std::set<std::string>& allowed) {
    // Frames under fr/ and files under show/ are exempt here; frames are checked as whole PNGs
    // separately.
    std::vector<std::string> stray;
    for (const std::string& name : files_under(dir))
        if (allowed.count(name) == 0 && name.rfind("fr/frame-", 0) != 0 && name.rfind("show/", 0) != 0)
            stray.push_back(name);
    return stray;
}

// Frames in place in `dir` (not counting one being written).
size_t frames_in(const fs::path& dir) {
    // Polled while the child writes: fr may not exist yet or may change, so errors go into an
    // error_code and the count is zero rather than an exception.
    std::error_code ignored;
    if (!fs::is_directory(dir, ignored)) return 0;
    size_t count = 0;
    for (const auto& entry : fs::directory_iterator(dir, ignored))
        if (entry.path().filename().string().rfind("frame-", 0) == 0) ++count;
    return count;
}

// A process other than this one whose command line names `text`.
bool process_mentions(const std::string& text) {
    // Each numeric entry in /proc is a process; cmdline holds its arguments separated by NUL
    // bytes, and a search for a single path still matches inside one argument.
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string pid = entry.path().filename().string();
        // Entries such as self or meminfo are skipped, as is this test process itself.
        if (pid.find_first_not_of("0123456789") != std::string::npos || pid == std::to_string(getpid())) continue;
        std::string line = read_text(entry.path() / "cmdline");
        if (line.find(text) != std::string::npos) return true;
    }
    return false;
}

// The parameter is the signal number sent to the child.
class CaptureStopped : public ::testing::TestWithParam<int> {};

// Stopped mid-run with every output open (the video's encoder running):
// no temporary file stays, the encoder is gone, the earlier files keep
// their bytes, and every frame in the folder is a whole PNG.
TEST_P(CaptureStopped, BySignalLeavesNoPartialFile) {
    ASSERT_TRUE(show_files_present());
    ScratchDir dir;
    // Nothing in the show is replaced; the kind is only a placeholder.
    copy_show(dir, nullptr, Kind::garbage);
    // These names serve both as earlier files and as the allowed names passed to stray_files.
    const std::set<std::string> earlier{"keep.mp4", "keep.wav", "keep.csv"};
    for (const std::string& name : earlier) std::ofstream(dir / name) << earlier_bytes;
    ChildOptions options;
    // All four outputs are open and no --max-frames is given, so the run goes on until the signal
    // arrives.
    options.words = {"--dir",    "show",    "--video",  "keep.mp4", "--wav",
                     "keep.wav", "--syncs", "keep.csv", "--frames", "fr"};
    options.signal = GetParam();
    const fs::path frames = dir / "fr";
    // The signal should come only once at least 20 frames are in place, so the run is well under
    // way with every output written to.
    options.send_when = [&] { return frames_in(frames) >= 20; };
    options.time_limit_seconds = 120;
    const ChildEnd end = run_capture_child(dir, options);

    ASSERT_TRUE(end.signal_sent) << end.err;
    // The child is expected to die of the same signal rather than exit with a status, after
    // printing its notice on stderr.
    EXPECT_FALSE(end.exited) << "status " << end.status << "\n" << end.err;
    EXPECT_EQ(end.signal, GetParam()) << end.err;
    EXPECT_NE(end.err.find("stopped by a signal; the unfinished outputs were removed"), std::string::npos) << end.err;
    EXPECT_EQ(stray_files(dir.path(), earlier), std::vector<std::string>{});
    for (const std::string& name : earlier) EXPECT_EQ(read_text(dir / name), earlier_bytes) << name;
    size_t pngs = 0;
    // Every entry left in fr must be a whole PNG, so a frame cut short by the signal must have
    // been removed.
    for (const auto& entry : fs::directory_iterator(frames)) {
        EXPECT_TRUE(whole(entry.path())) << entry.path();
        ++pngs;
    }
    // Frames already in place before the signal are kept, so at least the 20 that triggered it
    // remain.
    EXPECT_GE(pngs, 20u);
    // An encoder still running would have the scratch directory's path on its command line.
    EXPECT_FALSE(process_mentions(dir.path().string())) << "an encoder still runs";
}

// Test names come from strsignal's description of each signal.
INSTANTIATE_TEST_SUITE_P(Signals, CaptureStopped, ::testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const ::testing::TestParamInfo<int>& info) { return std::string(strsignal(info.param)); });

struct FullDiskCase {
    const char* name;
    // Output options, all pointing into disk/, added after --dir show.
    std::vector<std::string> words;
};

void PrintTo(const FullDiskCase& c, std::ostream* os) { *os << c.name; }

class CaptureFullDisk : public ::testing::TestWithParam<FullDiskCase> {};

// On a 2 MiB file system the run fails with status 3 once the disk is
// full: the earlier files keep their bytes and no partial file stays.
TEST_P(CaptureFullDisk, FailsWithoutPartialFiles) {
    ASSERT_TRUE(show_files_present());
    ScratchDir dir;
    copy_show(dir, nullptr, Kind::garbage);
    const fs::path disk = dir / "disk";
    fs::create_directory(disk);
    // Mounting tmpfs needs privilege, so the test skips rather than fails where the mount is
    // refused.
    if (mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=2m") != 0)
        GTEST_SKIP() << "cannot mount a small tmpfs here (" << std::strerror(errno)
                     << "): the full-disk case needs root with CAP_SYS_ADMIN";
    const std::set<std::string> earlier{"keep.wav", "keep.csv"};
    // The earlier files sit on the small disk beside the outputs that will fill it.
    for (const std::string& name : earlier) std::ofstream(disk / name) << earlier_bytes;
    ChildOptions options;
    options.words = {"--dir", "show"};
    options.words.insert(options.words.end(), GetParam().words.begin(), GetParam().words.end());
    options.time_limit_seconds = 120;
    const ChildEnd end = run_capture_child(dir, options);

    // Every check after the mount is an EXPECT, not an ASSERT, so the test always reaches the
    // unmount at its end.
    EXPECT_TRUE(end.exited);
    EXPECT_EQ(end.status, 3) << end.err;
    EXPECT_NE(end.err.find("No space left on device"), std::string::npos) << end.err;
    for (const std::string& name : earlier) EXPECT_EQ(read_text(disk / name), earlier_bytes) << name;
    std::vector<std::string> stray;
    // Same rule as stray_files, applied to the mounted disk: only earlier files and frames under
    // fr/ may stay.
    for (const std::string& name : files_under(disk))
        if (earlier.count(name) == 0 && name.rfind("fr/frame-", 0) != 0) stray.push_back(name);
    EXPECT_EQ(stray, std::vector<std::string>{});
    for (const std::string& name : files_under(disk)) {
        if (name.rfind("fr/frame-", 0) == 0) {
            EXPECT_TRUE(whole(disk / name)) << name;
        }
    }
    // A lazy detach succeeds even if something still holds the mount; its result is not checked.
    umount2(disk.c_str(), MNT_DETACH);
}

// One case fills the disk with sound and the sync log, the other with frames and the sync log.
INSTANTIATE_TEST_SUITE_P(Outputs, CaptureFullDisk,
                         ::testing::Values(FullDiskCase{"wav", {"--wav", "disk/keep.wav", "--syncs", "disk/keep.csv"}},
                                           FullDiskCase{"frames", {"--syncs", "disk/keep.csv", "--frames", "disk/fr"}}),
                         [](const ::testing::TestParamInfo<FullDiskCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace

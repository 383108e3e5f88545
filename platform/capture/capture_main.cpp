// demo-capture: runs the show offline on a virtual display clock and writes
// its pictures, sound and syncs to files.
#include <csignal>
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "driver/demo.h"
#include "platform/capture/capture_options.h"
#include "platform/capture/capture_outputs.h"
#include "platform/capture/capture_setup.h"
#include "platform/capture/output_file.h"
#include "platform/capture/output_paths.h"
#include "platform/capture/show_folder.h"
#include "platform/file_system.h"
#include "platform/program_arguments.h"
#include "vexalune_version.h"

namespace {

// Prints the message with a pointer to --help and returns capture_status_bad_use, so every caller
// in main can write `return bad_use(...)` as its exit status.
int bad_use(const std::string& message) {
    std::fprintf(stderr, "demo-capture: %s\n(demo-capture --help lists the options)\n", message.c_str());
    return capture_status_bad_use;
}

}  // namespace

int main(int argc, char** argv) {
#ifdef SIGPIPE
    // A failed ffmpeg shows as a failed write, not as a killed process.
    std::signal(SIGPIPE, SIG_IGN);
#endif

    CaptureOptions options;
    std::string error;
    // Parsing runs before --help and --version are looked at, so a bad word anywhere on the line
    // (say `--help --bogus`) ends the run with an error instead of the usage text.
    if (!parse_capture_options(program_arguments(argc, argv), options, error)) return bad_use(error);
    if (options.help) {
        std::fputs(capture_usage, stdout);
        return 0;
    }
    if (options.version) {
        std::printf("demo-capture (Vexalune) %s\n", VEXALUNE_VERSION);
        return 0;
    }

    // The demo's command line, exactly as `demo` would get it.
    std::vector<std::string> demo_words{"demo"};
    demo_words.insert(demo_words.end(), options.demo_args.begin(), options.demo_args.end());
    // demo_argv holds pointers into the strings of demo_words, so demo_words must not change size
    // or go out of scope while demo_main can still read them.
    std::vector<char*> demo_argv;
    for (std::string& word : demo_words) demo_argv.push_back(word.data());
    // The null entry ends the array as a real argv does; demo_argc counts only the words, so it
    // excludes it.
    demo_argv.push_back(nullptr);
    const int demo_argc = static_cast<int>(demo_words.size());

    // A negative count means the show never ends by itself (-loop or a negative number), so a
    // frame limit or a range must be given to make the capture stop.
    const int32_t cycles = parse_cycle_count(demo_argc, demo_argv.data());
    if (cycles < 0 && options.max_frames == 0 && !options.has_range)
        return bad_use("the show would run for ever (-loop or a negative count): add --max-frames N or --range");

    if (options.dir.empty()) options.dir = default_show_folder();
    if (!options.dir.empty() && !fs_is_directory(options.dir))
        return bad_use("the show's directory " + options.dir + " does not exist");
    // An empty folder, when default_show_folder found none, is checked as the current directory
    // ".".
    if (!check_output_paths(options, options.dir.empty() ? "." : options.dir, error)) return bad_use(error);

    // This is set up before any output is begun, so the temporary files that open creates are
    // already covered.
    output_files_remove_on_signals();
    // Static storage means the object is destroyed at normal exit, even through std::exit, which
    // would skip an automatic object's destructor.
    static CaptureOutputs outputs;
    if (!outputs.open(options, error)) return bad_use(error);

    try {
        capture_setup(options, &outputs, cycles);
        // When no exception is thrown, control falls off the end of main, which the language
        // treats as returning 0.
        capture_end(demo_main(demo_argc, demo_argv.data()));
    } catch (const std::bad_alloc&) {
        // Whatever stdout holds is flushed first, so it comes out ahead of the error line; abandon
        // then removes the partial outputs.
        std::fflush(stdout);
        std::fputs("demo-capture: out of memory\n", stderr);
        outputs.abandon();
        return capture_status_output_failed;
    }
}

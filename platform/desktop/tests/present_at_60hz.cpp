// Loaded with LD_PRELOAD into the real program, it makes SDL_RenderPresent
// behave as on a 60 Hz display with vsync: each present returns only at the
// next 1/60 s boundary, as a driver waiting for the vertical blank does.
// Every return is written to the file named by PRESENT_LOG ("present
// SECONDS", steady clock), so a test can see that the program took this path
// and that presents really were held to 60 a second.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

struct SDL_Renderer;

namespace {
constexpr long long vblank_ns = 1'000'000'000LL / 60;

long long now_ns() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1'000'000'000LL + now.tv_nsec;
}

std::FILE* log_file() {
    static std::FILE* file = [] {
        const char* name = std::getenv("PRESENT_LOG");
        return name != nullptr ? std::fopen(name, "w") : nullptr;
    }();
    return file;
}
}  // namespace

extern "C" void SDL_RenderPresent(SDL_Renderer* renderer) {
    using Present = void (*)(SDL_Renderer*);
    static const auto real = reinterpret_cast<Present>(dlsym(RTLD_NEXT, "SDL_RenderPresent"));
    if (real != nullptr) real(renderer);
    const long long next = (now_ns() / vblank_ns + 1) * vblank_ns;
    const timespec until{static_cast<time_t>(next / 1'000'000'000LL), static_cast<long>(next % 1'000'000'000LL)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) != 0) {
    }
    if (std::FILE* file = log_file()) {
        std::fprintf(file, "present %.6f\n", static_cast<double>(now_ns()) / 1e9);
        std::fflush(file);
    }
}

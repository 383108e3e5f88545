// Watches the picture on an X server: every half millisecond it reads one
// row of pixels across the screen (the middle of a 640x480 window at the
// top left) and, whenever the row's mean brightness changes, writes
// "SECONDS BRIGHTNESS" (steady clock, 0..255) to standard output. An X
// server answers requests in order, so a change is seen no earlier than the
// server drew it and at most one poll later. Runs until SIGINT or SIGTERM.
//   picture_watch [Y]
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

volatile std::sig_atomic_t stop = 0;

double seconds_now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

int main(int argc, char** argv) {
    const int row = argc > 1 ? std::atoi(argv[1]) : 240;
    constexpr int width = 640;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "picture_watch: no X display\n");
        return 1;
    }
    std::signal(SIGINT, [](int) { stop = 1; });
    std::signal(SIGTERM, [](int) { stop = 1; });
    const Window root = DefaultRootWindow(display);
    int last = -1;
    while (!stop) {
        const double before = seconds_now();
        XImage* image = XGetImage(display, root, 0, row, width, 1, AllPlanes, ZPixmap);
        if (image != nullptr) {
            long sum = 0;
            for (int x = 0; x < width; ++x) {
                const unsigned long pixel = XGetPixel(image, x, 0);
                sum += static_cast<long>(((pixel >> 16) & 0xFF) + ((pixel >> 8) & 0xFF) + (pixel & 0xFF));
            }
            XDestroyImage(image);
            const int brightness = static_cast<int>(sum / (3 * width));
            // The moment the request was sent: the server drew the change
            // before it answered, and after the last poll.
            if (brightness != last) std::printf("%.6f %d\n", before, brightness);
            last = brightness;
            std::fflush(stdout);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    XCloseDisplay(display);
    return 0;
}

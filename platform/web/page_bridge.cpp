// The page's calls, each a function of page.js reached through Emscripten.
#include "platform/web/page_bridge.h"

#include <emscripten.h>

// Each body calls the page object that page.js installs as Module.page.

// The bodies below are JavaScript, which the C++ formatter would mangle.
// clang-format off
EM_JS(double, js_frame_target, (), { return Module.page.frameTarget(); });
EM_JS(int, js_seed, (), { return Module.page.seed(); });
EM_JS(int, js_gentle_flashes, (), { return Module.page.gentleFlashes(); });
EM_JS(void, js_present, (const uint8_t* pixels, const uint8_t* palette), {
    Module.page.present(HEAPU8.subarray(pixels, pixels + 64000), HEAPU8.subarray(palette, palette + 768));
});
EM_JS(void, js_show_text, (int text), { Module.page.showText(text !== 0); });
// A hidden tab does no work at all: the wait goes on until the tab is shown
// again (not every browser stops animation frames for a hidden tab).
EM_ASYNC_JS(void, js_wait_animation_frame, (), {
    await new Promise(function(resolve) {
        function nextFrame() { requestAnimationFrame(function() { resolve(); }); }
        if (!document.hidden) {
            nextFrame();
            return;
        }
        document.addEventListener('visibilitychange', function shown() {
            if (document.hidden) return;
            document.removeEventListener('visibilitychange', shown);
            nextFrame();
        });
    });
});
// A message to itself rather than a timeout: nested timeouts are held back
// to 4 ms each.
EM_ASYNC_JS(void, js_yield, (), {
    await new Promise(function(resolve) {
        var channel = new MessageChannel();
        channel.port1.onmessage = function() { resolve(); };
        channel.port2.postMessage(0);
    });
});
EM_ASYNC_JS(void, js_hold, (), { await new Promise(function() {}); });
EM_JS(double, js_heard_sample, (), { return Module.page.heardSample(); });
EM_JS(void, js_queue_audio, (const int16_t* samples, int frames), {
    Module.page.queueAudio(HEAP16.subarray(samples >> 1, (samples >> 1) + frames * 2));
});
EM_JS(void, js_flush_audio, (), { Module.page.flushAudio(); });
EM_JS(void, js_console_write, (const char* text, int length), {
    Module.page.consoleWrite(HEAPU8.subarray(text, text + length));
});
EM_JS(int, js_next_scan_code, (), { return Module.page.nextScanCode(); });
EM_JS(void, js_log_sync, (double frame, double sample, int order, int row, int channel, int value), {
    Module.page.logSync(frame, sample, order, row, channel, value);
});
EM_JS(void, js_log_clock, (double frame, double heard, double offset), { Module.page.logClock(frame, heard, offset); });
EM_JS(void, js_ended, (int status), { Module.page.ended(status); });
// clang-format on

int64_t page_frame_target() { return static_cast<int64_t>(js_frame_target()); }
int page_seed() { return js_seed(); }
bool page_gentle_flashes() { return js_gentle_flashes() != 0; }
void page_present(const uint8_t* pixels, const uint8_t* palette) { js_present(pixels, palette); }
void page_show_text(bool text) { js_show_text(text ? 1 : 0); }
void page_wait_animation_frame() { js_wait_animation_frame(); }
void page_yield() { js_yield(); }

void page_hold() {
    js_hold();
    // The promise above never settles; this only satisfies [[noreturn]].
    for (;;) emscripten_sleep(1000000);
}

double page_heard_sample() { return js_heard_sample(); }
void page_queue_audio(const int16_t* samples, size_t frames) { js_queue_audio(samples, static_cast<int>(frames)); }
void page_flush_audio() { js_flush_audio(); }
void page_console_write(const char* text, size_t length) { js_console_write(text, static_cast<int>(length)); }
int page_next_scan_code() { return js_next_scan_code(); }

void page_log_sync(uint64_t frame, uint64_t sample, uint32_t order, uint32_t row, uint32_t channel, uint32_t value) {
    js_log_sync(static_cast<double>(frame), static_cast<double>(sample), static_cast<int>(order), static_cast<int>(row),
                static_cast<int>(channel), static_cast<int>(value));
}

void page_log_clock(uint64_t frame, double heard_program_sample, double stream_offset) {
    js_log_clock(static_cast<double>(frame), heard_program_sample, stream_offset);
}

void page_ended(int status) { js_ended(status); }

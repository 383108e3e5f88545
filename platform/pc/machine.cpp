// The emulated PC as the program sees it through platform/machine.h: the
// VGA adapter, the keyboard port, the timer counter, the frame wait, the
// console and the exit, all over the host interface.
#include "platform/machine.h"

#include <cstdint>
#include <deque>
#include <vector>

#include "platform/host.h"
#include "platform/pc/pc_internal.h"
#include "platform/pc/probe.h"
#include "platform/vga.h"

namespace {

// Like the keyboard controller's own buffer: every scan code stays in port
// 60h for at least one read, in the order the keys came, and the last one
// stays there after. A full buffer drops what comes next, except an Esc
// press: Esc ends the show, so it goes ahead of whatever still waits (a
// paste in the terminal can bring thousands of keys in one frame) and shows
// at the next read.
constexpr size_t keyboard_buffer_size = 16;

struct Machine {
    std::deque<uint8_t> keyboard_buffer;
    uint8_t keyboard_data = 0;
    // The picture or the palette changed since the host was last shown them.
    bool picture_changed = true;
    unsigned dac_writes_since_index = 0;
};

Machine machine;
const MachineProbe* probe = nullptr;
std::vector<uint8_t> arrived_keys;

void picture_changes() { machine.picture_changed = true; }

uint8_t read_keyboard_data() {
    if (!machine.keyboard_buffer.empty()) {
        machine.keyboard_data = machine.keyboard_buffer.front();
        machine.keyboard_buffer.pop_front();
    }
    return machine.keyboard_data;
}

void take_keys() {
    arrived_keys.clear();
    host_take_keys(arrived_keys);
    for (uint8_t code : arrived_keys) {
        if (code == scan_code_escape) machine.keyboard_buffer.clear();
        if (machine.keyboard_buffer.size() < keyboard_buffer_size) machine.keyboard_buffer.push_back(code);
    }
}

}  // namespace

void machine_set_probe(const MachineProbe* installed) { probe = installed; }

void machine_reset() {
    machine = Machine{};
    vga = VgaState{};
    kit_reset();
}

bool probe_installed() { return probe != nullptr; }

void probe_note(const std::string& event) {
    if (probe != nullptr && probe->note != nullptr) probe->note(event);
}

int probe_fault(const std::string& call) {
    return probe != nullptr && probe->fault != nullptr ? probe->fault(call) : 0;
}

void probe_mixed(uint64_t first, size_t frames, std::vector<TimedSync>& syncs) {
    if (probe != nullptr && probe->mixed != nullptr) probe->mixed(first, frames, syncs);
}

void machine_set_video_mode(int mode) {
    if (probe_installed()) probe_note("set_video_mode " + std::to_string(mode));
    vga_set_mode(mode);
    host_show_mode(mode);
    picture_changes();
}

void machine_upload_frame(const uint8_t* pixels) {
    vga_upload_frame(pixels);
    picture_changes();
    probe_note("upload_frame");
}

void machine_fill_display(uint8_t colour) {
    if (probe_installed()) probe_note("fill_display " + std::to_string(colour));
    vga_fill(colour);
    picture_changes();
}

uint8_t machine_port_in(uint16_t port) {
    if (port == port_keyboard_data) return read_keyboard_data();
    if (port == port_timer_counter) return host_timer_byte();
    return 0xFF;
}

void machine_port_out(uint16_t port, uint8_t value) {
    if (probe != nullptr && probe->port_out != nullptr) probe->port_out(port, value);
    if (!vga_port_out(port, value)) return;
    if (port == port_dac_write_index) {
        machine.dac_writes_since_index = 0;
        return;
    }
    picture_changes();
    if (++machine.dac_writes_since_index == 768) probe_note("palette_upload");
}

bool machine_gentle_flashes() { return host_gentle_flashes(); }

void machine_wait_for_timer() {
    if (machine.picture_changed) {
        machine.picture_changed = false;
        host_present(vga.memory, vga.dac);
    }
    const uint32_t frames = host_wait_frame(kit_timer_rate());
    take_keys();
    kit_frames_passed(frames);
}

bool machine_read_file(const char* name, std::vector<uint8_t>& bytes) {
    return host_read_file(name, SIZE_MAX, bytes) == HostRead::ok;
}

void console_write(const char* text, size_t length) { host_console_write(text, length); }

bool console_key_waiting() { return host_console_key_waiting(); }

int console_read_key() {
    probe_note("console_read_key");
    return host_console_read_key();
}

void machine_exit(int status) {
    if (probe_installed()) probe_note("exit " + std::to_string(status));
    kit_close_for_exit();
    host_exit(status);
}

// A module written out in the XM format: its header, its patterns packed,
// its instruments with their samples.
#include "tools/make_music/xm_module.h"

#include <algorithm>
#include <stdexcept>

namespace xm {
namespace {

// Collects the file in memory, little-endian: u16 writes the low byte first and u32 the low half
// first, so u32(276) gives the bytes 14 01 00 00.
class Writer {
public:
    void u8(unsigned v) { bytes_.push_back(static_cast<std::uint8_t>(v)); }
    void u16(unsigned v) {
        u8(v & 0xFF);
        u8((v >> 8) & 0xFF);
    }
    void u32(std::uint32_t v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    }
    // Writes exactly width bytes: longer strings are cut and shorter ones padded with zero bytes,
    // so fixed-size fields never shift what follows them.
    void text(const std::string& s, std::size_t width) {
        for (std::size_t i = 0; i < width; ++i) u8(i < s.size() ? static_cast<unsigned char>(s[i]) : 0);
    }
    void zeros(std::size_t n) { bytes_.insert(bytes_.end(), n, 0); }
    void append(const std::vector<std::uint8_t>& more) { bytes_.insert(bytes_.end(), more.begin(), more.end()); }
    std::size_t size() const { return bytes_.size(); }
    // Moves the buffer out; call it once, after all writing, since the writer's contents
    // afterwards are not to be relied on.
    std::vector<std::uint8_t> take() { return std::move(bytes_); }

private:
    std::vector<std::uint8_t> bytes_;
};

// Each size counts from its own size field to the end of its header. For the module that is 4
// bytes plus eight 2-byte fields plus 256 order bytes, 276 in all; for the sample, three 4-byte
// fields, six single bytes and a 22-byte name, 40 in all; write_instrument pads its header out to
// 263.
constexpr std::uint32_t module_header_size = 276;
constexpr std::uint32_t instrument_header_size = 263;
constexpr std::uint32_t sample_header_size = 40;

// A cell is stored whole when every field is set, otherwise as a mask byte followed by the set fields.
void pack_cell(Writer& out, const Cell& c) {
    // Bit i of the mask flags field i, and bit 7 marks the byte as a mask. A cell holding only a
    // note becomes two bytes (0x81, note), an empty cell the single byte 0x80, and a full cell
    // stays at five bytes, one fewer than with a mask.
    const bool fields[5] = {c.note != 0, c.instrument != 0, c.volume != 0, c.effect != 0, c.param != 0};
    const std::uint8_t values[5] = {c.note, c.instrument, c.volume, c.effect, c.param};
    if (std::all_of(std::begin(fields), std::end(fields), [](bool b) { return b; })) {
        for (std::uint8_t v : values) out.u8(v);
        return;
    }
    unsigned mask = 0x80;
    for (int i = 0; i < 5; ++i)
        if (fields[i]) mask |= 1u << i;
    out.u8(mask);
    for (int i = 0; i < 5; ++i)
        if (fields[i]) out.u8(values[i]);
}

void write_pattern(Writer& out, const Pattern& p, int channels) {
    if (p.channels != channels) throw std::invalid_argument("pattern channel count differs from module");
    if (p.rows < 1 || p.rows > 256) throw std::invalid_argument("pattern row count out of range");
    // Packs into a separate writer first, because the packed size goes into the header ahead of
    // the data.
    Writer data;
    const bool empty = std::all_of(p.cells.begin(), p.cells.end(), [](const Cell& c) {
        return c.note == 0 && c.instrument == 0 && c.volume == 0 && c.effect == 0 && c.param == 0;
    });
    // An all-empty pattern is written with no data at all, packed size 0, instead of one 0x80 byte
    // per cell.
    if (!empty)
        for (const Cell& c : p.cells) pack_cell(data, c);
    if (data.size() > 0xFFFF) throw std::invalid_argument("packed pattern too large");
    // Pattern header length: 4 for this field, 1 for the packing type, 2 for the row count and 2
    // for the packed size, 9 in all.
    out.u32(9);
    out.u8(0);
    out.u16(static_cast<unsigned>(p.rows));
    out.u16(static_cast<unsigned>(data.size()));
    out.append(data.take());
}

void write_envelope(Writer& out, const Envelope& e) {
    // Every envelope takes 12 points of 4 bytes each, 48 bytes whatever its length, so unused
    // points are written as zeros.
    if (e.points.size() > 12) throw std::invalid_argument("envelope has more than 12 points");
    for (const auto& [x, y] : e.points) {
        out.u16(x);
        out.u16(y);
    }
    out.zeros((12 - e.points.size()) * 4);
}

void write_instrument(Writer& out, const Instrument& ins) {
    const std::size_t start = out.size();
    const Sample& s = ins.sample;
    out.u32(instrument_header_size);
    out.text(ins.name, 22);
    out.u8(0);
    out.u16(1);
    out.u32(sample_header_size);
    out.zeros(96);  // every note plays sample 0
    write_envelope(out, ins.volume_envelope);
    // An empty envelope fills the panning envelope's 48 bytes with zeros.
    write_envelope(out, Envelope{});
    out.u8(static_cast<unsigned>(ins.volume_envelope.points.size()));
    out.u8(0);
    out.u8(ins.volume_envelope.sustain < 0 ? 0 : static_cast<unsigned>(ins.volume_envelope.sustain));
    out.u8(0);  // volume loop start
    out.u8(0);  // volume loop end
    out.u8(0);  // panning sustain, loop start, loop end
    out.u8(0);
    out.u8(0);
    unsigned volume_type = 0;
    if (!ins.volume_envelope.points.empty()) volume_type |= 1;
    if (ins.volume_envelope.sustain >= 0) volume_type |= 2;
    out.u8(volume_type);
    out.u8(0);  // panning envelope off
    out.u8(ins.vibrato_type);
    out.u8(ins.vibrato_sweep);
    out.u8(ins.vibrato_depth);
    out.u8(ins.vibrato_rate);
    out.u16(ins.fadeout);
    // Pads to the declared header size: the fields above come to 241 bytes, so 22 zero bytes
    // follow.
    out.zeros(instrument_header_size - (out.size() - start));

    // Sample header; lengths and loop points are in bytes for 16-bit data.
    const std::uint32_t frames = static_cast<std::uint32_t>(s.data.size());
    // A loop must be non-empty and lie inside the data; for example, 1000 frames with start 900
    // and length 200 end at 1100 and throw.
    if (s.loop != Loop::none && (s.loop_length == 0 || s.loop_start + s.loop_length > frames))
        throw std::invalid_argument("sample loop outside its data: " + ins.name);
    out.u32(frames * 2);
    out.u32(s.loop == Loop::none ? 0 : s.loop_start * 2);
    out.u32(s.loop == Loop::none ? 0 : s.loop_length * 2);
    out.u8(s.volume);
    out.u8(static_cast<std::uint8_t>(s.finetune));
    // Bit 4 set beside the loop type marks the data as 16-bit, which matches the lengths doubled
    // above.
    out.u8(static_cast<unsigned>(s.loop) | 0x10);
    out.u8(s.panning);
    out.u8(static_cast<std::uint8_t>(s.relative_note));
    out.u8(0);
    out.text(ins.name, 22);

    // Delta coding: each value is stored as its difference from the previous one, wrapping at 16 bits.
    std::uint16_t previous = 0;
    // For data {100, 90, 90} the stored values are 100, 0xFFF6 (that is, -10) and 0.
    for (std::int16_t v : s.data) {
        const auto current = static_cast<std::uint16_t>(v);
        out.u16(static_cast<std::uint16_t>(current - previous));
        previous = current;
    }
}

}  // namespace

std::vector<std::uint8_t> serialize(const Module& m) {
    // All checks run before anything is written, so the order count, channel count and pattern and
    // instrument counts fit their header fields; an order value equal to or past the pattern count
    // throws.
    if (m.orders.empty() || m.orders.size() > 256) throw std::invalid_argument("order list length out of range");
    if (m.channels < 1 || m.channels > 32) throw std::invalid_argument("channel count out of range");
    if (m.patterns.size() > 256 || m.instruments.size() > 128) throw std::invalid_argument("too many items");
    for (std::uint8_t o : m.orders)
        if (o >= m.patterns.size()) throw std::invalid_argument("order refers to a missing pattern");

    Writer out;
    out.text("Extended Module: ", 17);
    out.text(m.name, 20);
    out.u8(0x1A);
    out.text(m.tracker, 20);
    out.u16(0x0104);
    out.u32(module_header_size);
    out.u16(static_cast<unsigned>(m.orders.size()));
    out.u16(static_cast<unsigned>(m.restart_position));
    out.u16(static_cast<unsigned>(m.channels));
    out.u16(static_cast<unsigned>(m.patterns.size()));
    out.u16(static_cast<unsigned>(m.instruments.size()));
    out.u16(1);  // linear frequency table
    out.u16(static_cast<unsigned>(m.default_speed));
    out.u16(static_cast<unsigned>(m.default_tempo));
    // The order table is always 256 bytes; entries past the song's length are zero.
    for (std::size_t i = 0; i < 256; ++i) out.u8(i < m.orders.size() ? m.orders[i] : 0);

    for (const Pattern& p : m.patterns) write_pattern(out, p, m.channels);
    for (const Instrument& ins : m.instruments) write_instrument(out, ins);
    return out.take();
}

}  // namespace xm

// Reading and clearing the sync commands of XM pattern data, damaged or not.
#include <gtest/gtest.h>

#include <cstring>
#include <tuple>

#include "platform/music/music_engine.h"
#include "platform/music/tests/xm_writer.h"

using xm_test::Packing;
using xm_test::Song;

// Found by argument-dependent lookup, so they live beside SyncCommand.
static bool operator==(const SyncCommand& a, const SyncCommand& b) {
    // Compares all four fields, so EXPECT_EQ on whole vectors also checks the order in which the
    // reader reported the commands.
    return std::tie(a.pattern, a.row, a.channel, a.value) == std::tie(b.pattern, b.row, b.channel, b.value);
}

// Lets gtest print a failing command readably; int{} makes the uint8_t value print as a number
// rather than as a character.
[[maybe_unused]] static void PrintTo(const SyncCommand& c, std::ostream* os) {
    *os << "{pattern " << c.pattern << " row " << c.row << " channel " << c.channel << " value " << int{c.value} << "}";
}

namespace {

// The effect type the tests write into cells and expect the reader to collect and clear.
constexpr uint8_t effect_sync = 0x20;

// Three channels, two patterns: syncs on two channels of one row, a W with
// parameter 0, a sync sharing its cell with a note, and a sync in the
// second pattern's last row.
Song sample_song(Packing packing) {
    Song song;
    song.channels = 3;
    song.orders = {0, 1};
    song.patterns.emplace_back(8, 3);
    song.patterns.emplace_back(4, 3);
    for (auto& pattern : song.patterns) pattern.packing = packing;
    // A note with no effect: a cell the reader must skip and leave unchanged.
    song.cell(0, 0, 0) = {49, 1, 0x40, 0, 0};
    // Channel 2 is set before channel 0 of the same row, yet channel 0 comes first in the expected
    // list, so the order comes from the reader's walk and not from the order the cells were set.
    song.cell(0, 2, 2) = {0, 0, 0, effect_sync, 0x11};
    song.cell(0, 2, 0) = {0, 0, 0, effect_sync, 0x22};
    // A sync whose parameter is 0: packed data then holds only the type byte after the mask.
    song.cell(0, 5, 1) = {0, 0, 0, effect_sync, 0};
    // All five fields are non-zero, so even packed data writes this cell in full with no mask
    // byte, the reader's unpacked path.
    song.cell(0, 6, 1) = {52, 1, 0x30, effect_sync, 0x4F};
    song.cell(1, 3, 2) = {0, 0, 0, effect_sync, 0x02};
    return song;
}

// Sorted by pattern, then row, then channel, as the reader walks the data.
const std::vector<SyncCommand> sample_commands{
    {0, 2, 0, 0x22}, {0, 2, 2, 0x11}, {0, 5, 1, 0}, {0, 6, 1, 0x4F}, {1, 3, 2, 0x02}};

// Each TEST_P below runs once for each Packing value listed at INSTANTIATE_TEST_SUITE_P.
class SyncReaderPacking : public ::testing::TestWithParam<Packing> {};

TEST_P(SyncReaderPacking, FindsEverySyncInPatternRowChannelOrder) {
    std::vector<uint8_t> bytes = xm_test::write_xm(sample_song(GetParam()));
    std::vector<SyncCommand> commands;
    ASSERT_EQ(xm_take_sync_commands(bytes, commands), sound_ok);
    EXPECT_EQ(commands, sample_commands);
}

TEST_P(SyncReaderPacking, ClearsTheSyncsAndNothingElse) {
    const std::vector<uint8_t> original = xm_test::write_xm(sample_song(GetParam()));
    std::vector<uint8_t> bytes = original;
    std::vector<SyncCommand> commands;
    ASSERT_EQ(xm_take_sync_commands(bytes, commands), sound_ok);
    // Clearing writes zeros in place and never removes bytes.
    ASSERT_EQ(bytes.size(), original.size());

    // Every changed byte was a sync's effect type or its parameter.
    size_t changed = 0;
    // In unpacked data the sync with parameter 0 already holds 0, so clearing it changes no byte,
    // and packed data has no byte for it; both layouts therefore give the same count.
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == original[i]) continue;
        ++changed;
        EXPECT_EQ(bytes[i], 0) << "at " << i;
        EXPECT_TRUE(original[i] == effect_sync || original[i] == 0x22 || original[i] == 0x11 || original[i] == 0x4F ||
                    original[i] == 0x02)
            << "at " << i;
    }
    // Five effect types and four non-zero parameters.
    EXPECT_EQ(changed, 9u);

    // Cleared cells no longer carry effect type 0x20, so a second pass finds no syncs.
    std::vector<SyncCommand> again;
    ASSERT_EQ(xm_take_sync_commands(bytes, again), sound_ok);
    EXPECT_TRUE(again.empty());
}

INSTANTIATE_TEST_SUITE_P(Layouts, SyncReaderPacking, ::testing::Values(Packing::packed, Packing::unpacked));

// In unpacked data every cell is five bytes whatever its values, so zeroing the sync cells in the
// Song and writing again must give exactly the cleared bytes; packed data would change its masks
// and lengths instead.
TEST(SyncReader, UnpackedCellsClearedMatchAModuleWithoutSyncs) {
    Song song = sample_song(Packing::unpacked);
    std::vector<uint8_t> bytes = xm_test::write_xm(song);
    for (auto& pattern : song.patterns)
        for (auto& cell : pattern.cells)
            if (cell.effect == effect_sync) cell.effect = cell.param = 0;
    std::vector<SyncCommand> commands;
    ASSERT_EQ(xm_take_sync_commands(bytes, commands), sound_ok);
    EXPECT_EQ(bytes, xm_test::write_xm(song));
}

TEST(SyncReader, PackedSyncWithoutParameterByteGivesZero) {
    Song song;
    song.channels = 2;
    song.patterns.emplace_back(2, 2);
    song.cell(0, 1, 1).effect = effect_sync;  // packed: mask 0x88 and the type byte only
    std::vector<uint8_t> bytes = xm_test::write_xm(song);
    // The pattern header is 9 bytes; cells (0,0), (0,1) and (1,0) are empty, each one mask byte
    // 0x80 at data+0..2, so cell (1,1) has its mask at data+3 and its type byte at data+4.
    const size_t data = xm_test::first_pattern_offset + 9;
    ASSERT_EQ(bytes[data + 3], 0x88);
    std::vector<SyncCommand> commands;
    ASSERT_EQ(xm_take_sync_commands(bytes, commands), sound_ok);
    EXPECT_EQ(commands, (std::vector<SyncCommand>{{0, 1, 1, 0}}));
    // Only the type byte is cleared, because no parameter byte exists.
    EXPECT_EQ(bytes[data + 4], 0);
}

TEST(SyncReader, EmptyPatternsHoldNoDataAndAreSkipped) {
    Song song;
    song.channels = 2;
    song.orders = {0, 1, 2};
    for (int i = 0; i < 3; ++i) song.patterns.emplace_back(16, 2);
    song.patterns[0].packing = Packing::empty_data;
    song.patterns[2].packing = Packing::empty_data;
    // Row 15 is the last of 16 rows, placed between two patterns with no data.
    song.cell(1, 15, 0) = {0, 0, 0, effect_sync, 9};
    std::vector<uint8_t> bytes = xm_test::write_xm(song);
    // The 16-bit data size sits at header offsets 7 and 8, little-endian.
    ASSERT_EQ(bytes[xm_test::first_pattern_offset + 7], 0);  // data size 0
    ASSERT_EQ(bytes[xm_test::first_pattern_offset + 8], 0);
    std::vector<SyncCommand> commands;
    ASSERT_EQ(xm_take_sync_commands(bytes, commands), sound_ok);
    EXPECT_EQ(commands, (std::vector<SyncCommand>{{1, 15, 0, 9}}));
}

TEST(SyncReader, CellsMissingAtTheEndOfTheDataAreEmpty) {
    Song song;
    song.channels = 1;
    song.patterns.emplace_back(4, 1);
    song.cell(0, 0, 0) = {0, 0, 0, effect_sync, 3};
    std::vector<uint8_t> bytes = xm_test::write_xm(song);
    // Keep only the first cell (3 bytes: mask, type, parameter) as data.
    const size_t header = xm_test::first_pattern_offset;
    // The data size becomes 3 and the file ends right after those bytes, so the instrument is cut
    // off too; rows 1 to 3 read as empty because the data ends before them.
    bytes[header + 7] = 3;
    bytes.resize(header + 9 + 3);
    std::vector<SyncCommand> commands;
    ASSERT_EQ(xm_take_sync_commands(bytes, commands), sound_ok);
    EXPECT_EQ(commands, (std::vector<SyncCommand>{{0, 0, 0, 3}}));
}

TEST(SyncReader, EveryCutInsideTheHeaderOrPatternsIsAnError) {
    const std::vector<uint8_t> whole = xm_test::write_xm(sample_song(Packing::packed));
    // The instruments begin after the last pattern: find that point by
    // walking the two pattern headers.
    size_t end = xm_test::first_pattern_offset;
    // Each pattern header is 9 bytes, followed by as many data bytes as the 16-bit size at header
    // offsets 7 and 8.
    for (int i = 0; i < 2; ++i) end += 9 + (whole[end + 7] | whole[end + 8] << 8);
    // Below 17 bytes the id is incomplete; from 17 up to the end of the patterns the header or
    // pattern data is cut; any longer cut only loses instrument bytes, which the reader never
    // looks at.
    for (size_t length = 0; length < whole.size(); ++length) {
        // Exact-size copies, so a read past the end is a heap overflow.
        std::vector<uint8_t> cut(whole.begin(), whole.begin() + static_cast<long>(length));
        const std::vector<uint8_t> before = cut;
        // Starts non-empty so the test can see that a failed call still empties the list.
        std::vector<SyncCommand> commands{{7, 7, 7, 7}};
        const int result = xm_take_sync_commands(cut, commands);
        if (length < 17) {
            EXPECT_EQ(result, sound_error_not_xm) << length;
        } else if (length < end) {
            EXPECT_EQ(result, sound_error_module_damaged) << length;
        } else {
            EXPECT_EQ(result, sound_ok) << length;
            continue;
        }
        EXPECT_TRUE(commands.empty()) << length;
        // The bytes are cleared only after the whole file has been read, so a refused file stays
        // as it was.
        EXPECT_EQ(cut, before) << length;
    }
}

struct Damage {
    const char* what;
    size_t offset;  // from the file start, or from the first pattern when in_pattern
    bool in_pattern;
    std::vector<uint8_t> bytes;
    // The result the reader must return for this damage.
    int expected;
};

void PrintTo(const Damage& d, std::ostream* os) { *os << d.what; }

class SyncReaderDamage : public ::testing::TestWithParam<Damage> {};

TEST_P(SyncReaderDamage, IsRefused) {
    const Damage& damage = GetParam();
    Song song = sample_song(Packing::packed);
    std::vector<uint8_t> bytes = xm_test::write_xm(song);
    const size_t at = damage.offset + (damage.in_pattern ? xm_test::first_pattern_offset : 0);
    // Overwrites in place, so the file keeps its size and only the named field is wrong.
    std::memcpy(bytes.data() + at, damage.bytes.data(), damage.bytes.size());
    const std::vector<uint8_t> before = bytes;
    std::vector<SyncCommand> commands;
    EXPECT_EQ(xm_take_sync_commands(bytes, commands), damage.expected);
    EXPECT_TRUE(commands.empty());
    EXPECT_EQ(bytes, before);
}

// Worked cases: version 0x0103 is below 0x0104; a header size of 4 is below the 20 bytes from
// offset 60 to 80; 0x03E8 is 1000 channels, above 64; 0x0101 is 257 patterns, above 256; in the
// last case data byte 0x31 has bit 7 clear, so the reader wants five bytes where one is left.
INSTANTIATE_TEST_SUITE_P(
    Cases, SyncReaderDamage,
    ::testing::Values(
        Damage{"wrong id", 0, false, {'E', 'x', 't', 'e', 'n', 'd', 'e', 'x'}, sound_error_not_xm},
        Damage{"version 1.03", 58, false, {0x03, 0x01}, sound_error_not_xm},
        Damage{"header size past the end", 60, false, {0xFF, 0xFF, 0xFF, 0xFF}, sound_error_module_damaged},
        Damage{"header size too small", 60, false, {4, 0, 0, 0}, sound_error_module_damaged},
        Damage{"no channels", 68, false, {0, 0}, sound_error_module_damaged},
        Damage{"too many channels", 68, false, {0xE8, 0x03}, sound_error_module_damaged},
        Damage{"too many patterns", 70, false, {0x01, 0x01}, sound_error_module_damaged},
        Damage{"more patterns than present", 70, false, {0x40, 0}, sound_error_module_damaged},
        Damage{"pattern header length huge", 0, true, {0xF0, 0xFF, 0xFF, 0xFF}, sound_error_module_damaged},
        Damage{"pattern header length short", 0, true, {4, 0, 0, 0}, sound_error_module_damaged},
        Damage{"no rows", 5, true, {0, 0}, sound_error_module_damaged},
        Damage{"too many rows", 5, true, {0x01, 0x01}, sound_error_module_damaged},
        Damage{"data size past the end", 7, true, {0xFF, 0xFF}, sound_error_module_damaged},
        // The first cell (note, instrument, volume) becomes an
        // unpacked cell running past a one-byte data block.
        Damage{"cell cut by the data size", 7, true, {1, 0, 0x31}, sound_error_module_damaged}),
    [](const ::testing::TestParamInfo<Damage>& info) {
        // gtest test names allow only letters, digits and underscores, so "version 1.03" becomes
        // "version_1_03".
        std::string name = info.param.what;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return name;
    });

TEST(SyncReader, GarbageAfterTheIdStaysInBounds) {
    // A fixed seed makes the 2000 trials the same on every run.
    uint32_t state = 12345;
    auto next = [&state] {
        state = state * 1103515245u + 12345u;
        // Returns bits 16 to 23 of the state.
        return static_cast<uint8_t>(state >> 16);
    };
    const std::vector<uint8_t> valid = xm_test::write_xm(sample_song(Packing::packed));
    int accepted = 0;
    for (int trial = 0; trial < 2000; ++trial) {
        // Half the trials scramble a few bytes of a valid module, half are noise.
        std::vector<uint8_t> bytes = valid;
        if (trial % 2 == 0) {
            // Positions range over 17 to size-1, so the id stays intact and the damage reaches the
            // header and pattern checks.
            for (int k = 0; k < 4; ++k) bytes[17 + (next() << 8 | next()) % (bytes.size() - 17)] = next();
        } else {
            // The noise part is 0 to 4095 bytes long: (next() << 4 | next() >> 4) is at most
            // 0xFFF.
            bytes.resize(17 + (next() << 4 | next() >> 4));
            for (size_t i = 17; i < bytes.size(); ++i) bytes[i] = next();
        }
        // Makes the capacity match the size, so a memory checker can catch any read just past the
        // end.
        bytes.shrink_to_fit();
        std::vector<SyncCommand> commands;
        const int result = xm_take_sync_commands(bytes, commands);
        ASSERT_TRUE(result == sound_ok || result == sound_error_not_xm || result == sound_error_module_damaged);
        if (result != sound_ok) continue;
        ++accepted;
        // An accepted file is at least 80 bytes long, so offsets 68 and 69 exist; this is the
        // channel count the reader itself checked.
        const unsigned channels = bytes[68] | bytes[69] << 8;
        for (const SyncCommand& c : commands) {
            EXPECT_LT(c.channel, channels);
            // The reader refuses patterns with more than 256 rows, so every row number is below
            // 256.
            EXPECT_LT(c.row, 256);
        }
    }
    // Some scrambled modules stay readable, so the accepted branch ran.
    EXPECT_GT(accepted, 0);
}

}  // namespace

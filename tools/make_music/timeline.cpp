// When each row of a module starts, following its speed and tempo changes
// and its pattern delays.
#include "tools/make_music/timeline.h"

#include <stdexcept>

namespace music {
namespace {

// Walks the order list from the start and stops before (stop_order, stop_row); returns the time.
double walk(const xm::Module& m, int stop_order, int stop_row) {
    int speed = m.default_speed;
    int tempo = m.default_tempo;
    double t = 0.0;
    for (int order = 0; order < static_cast<int>(m.orders.size()); ++order) {
        const xm::Pattern& p = m.patterns.at(m.orders[static_cast<std::size_t>(order)]);
        for (int row = 0; row < p.rows; ++row) {
            if (order == stop_order && row == stop_row) return t;
            int repeats = 1;
            for (int ch = 0; ch < p.channels; ++ch) {
                const xm::Cell& c = p.at(row, ch);
                if (c.effect == xm::effect_set_speed && c.param != 0) {
                    if (c.param < 0x20)
                        speed = c.param;
                    else
                        tempo = c.param;
                }
                if (c.effect == xm::effect_extended && (c.param >> 4) == 0xE) repeats = 1 + (c.param & 0x0F);
                if (c.effect == 0x0B || c.effect == 0x0D)
                    throw std::invalid_argument("position jumps and pattern breaks are not followed");
            }
            t += repeats * speed * 2.5 / tempo;
        }
    }
    if (stop_order < 0) return t;
    throw std::out_of_range("row outside the song");
}

}  // namespace

double seconds_at(const xm::Module& module, int order, int row) { return walk(module, order, row); }

double song_seconds(const xm::Module& module) { return walk(module, -1, -1); }

}  // namespace music

// The show's files made in the page by the generators that make them for
// the native build: the music (510 KB) and the two plasma textures (noise
// that hardly compresses), which take the page a few hundred milliseconds
// to make where sending them would take longer. The generators use only
// IEEE basic arithmetic (no library transcendentals, no fused
// multiply-adds), so the bytes are the native build's.
#include "platform/web/made_files.h"

#include <emscripten.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "tools/make_music/song.h"
#include "tools/make_music/xm_module.h"
#include "tools/make_pictures/pictures.h"

namespace {

bool write_file(const char* name, const std::vector<std::uint8_t>& bytes) {
    std::FILE* file = std::fopen(name, "wb");
    if (file == nullptr) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE int web_make_files() {
    const bool made = write_file("vexalun4.xm", xm::serialize(music::compose(true))) &&
                      write_file("bplasma.dat", pictures::make_small_plasma()) &&
                      write_file("plasma.dat", pictures::make_tunnel_plasma());
    return made ? 3 : -1;
}

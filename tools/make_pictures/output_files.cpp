/*
 * Builds every output file in memory: each picture is encoded as a PCX, while the two plasma
 * textures stay raw bytes, and each is paired with the file name the show reads.
 */
#include "pcx_writer.h"
#include "pictures.h"

namespace pictures {

// Every generator runs on each call, and main writes the files in this order.
std::vector<OutputFile> make_all_files() {
    return {
        {"rotozoom.pcx", encode_pcx(make_rotozoom_tile())},
        {"fullscrn.pcx", encode_pcx(make_title())},
        {"pendlog.pcx", encode_pcx(make_credit_code())},
        {"mylso.pcx", encode_pcx(make_credit_graphics())},
        {"quob.pcx", encode_pcx(make_credit_music())},
        {"backvx2.pcx", encode_pcx(make_logo())},
        {"vexabig.pcx", encode_pcx(make_emblem())},
        {"presid.pcx", encode_pcx(make_landscape())},
        {"vexapal.pcx", encode_pcx(make_tunnel_palette_cool())},
        {"pal2.pcx", encode_pcx(make_tunnel_palette_warm())},
        {"symbol.pcx", encode_pcx(make_symbols())},
        {"bplasma.dat", make_small_plasma()},
        {"plasma.dat", make_tunnel_plasma()},
    };
}

}  // namespace pictures

// Writes or checks the hashes of the standard renders: every factory program of every plug-in library at three
// rates and three block sizes, with changes between blocks. A change that must leave the sound alone (speed work,
// the parameter path) is checked against hashes written before it:
//   renderhash --write FILE     renderhash --check FILE     [--frames N] [--library NAME] [--rate R]
//                                                            [--block N] [--program N]
// The filters pick single renders, e.g. to render each in a process of its own.
#include "RenderScript.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

using namespace corvan::render;

// Parses a mode and optional filters, then, for each library, rate, block size and program, loads
// the plug-in, renders it through a scripted series of changes and records one line of "library
// rate block program frames hash". In write mode the lines go to FILE, or to stdout when FILE is
// "-". In check mode each line is looked up among those read from FILE beforehand, and missing or
// different hashes are printed. Exit code 0 means written or all equal, 1 means some differ, and 2
// means a usage, load or file error.
int main(int argc, char** argv)
{
    std::string mode, file, only;
    // The frame count is part of each key, so hashes written at one length never match a check run
    // at another.
    long frames = 16384;
    float onlyRate = 0.0f;
    // Zero rate and zero block mean no filter; the program filter uses -1 because program 0 is a
    // real program.
    int onlyBlock = 0, onlyProgram = -1;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Every option needs a following value; an option given last, or any unknown word, ends in
        // the usage message and exit 2.
        if ((a == "--write" || a == "--check") && i + 1 < argc) {
            mode = a;
            file = argv[++i];
        } else if (a == "--frames" && i + 1 < argc) {
            frames = std::atol(argv[++i]);
        } else if (a == "--library" && i + 1 < argc) {
            only = argv[++i];
        } else if (a == "--rate" && i + 1 < argc) {
            onlyRate = static_cast<float>(std::atof(argv[++i]));
        } else if (a == "--block" && i + 1 < argc) {
            onlyBlock = std::atoi(argv[++i]);
        } else if (a == "--program" && i + 1 < argc) {
            onlyProgram = std::atoi(argv[++i]);
        } else {
            std::fprintf(stderr, "usage: renderhash --write|--check FILE [--frames N] [--library NAME]\n");
            return 2;
        }
    }
    // A mode is required, and a later --write or --check replaces an earlier one; atol gives 0 for
    // non-numeric text, which is rejected here too.
    if (mode.empty() || frames <= 0) {
        std::fprintf(stderr, "usage: renderhash --write|--check FILE [--frames N] [--library NAME]\n");
        return 2;
    }
    std::map<std::string, std::string> stored;
    if (mode == "--check") {
        std::ifstream f(file);
        if (!f) {
            std::fprintf(stderr, "renderhash: cannot read %s\n", file.c_str());
            return 2;
        }
        std::string key, hash;
        // Each line splits at its last space, so the key may contain spaces and the hash is the
        // final word; lines without a space are ignored.
        for (std::string line; std::getline(f, line);) {
            const auto cut = line.rfind(' ');
            if (cut != std::string::npos)
                stored[line.substr(0, cut)] = line.substr(cut + 1);
        }
    }
    std::ostringstream written;
    int checked = 0, differing = 0;
    for (const char* lib : kLibraries) {
        if (!only.empty() && only != lib)
            continue;
        for (float rate : kRates)
            for (int block : kBlocks) {
                // The program count is only known once a plug-in is loaded, so this loop has no
                // bound and breaks when program reaches numPrograms; the plug-in is loaded again
                // for every program, including the load that ends the loop.
                for (int program = 0;; ++program) {
                    std::string error;
                    auto p = corvan::host::Plugin::load(pluginPath(lib), &error);
                    if (!p) {
                        std::fprintf(stderr, "renderhash: %s\n", error.c_str());
                        return 2;
                    }
                    if (program >= p->numPrograms())
                        break;
                    // Filtered-out renders are neither written nor checked, so a filtered --write
                    // produces a partial file.
                    if ((onlyRate > 0.0f && rate != onlyRate) || (onlyBlock > 0 && block != onlyBlock) ||
                        (onlyProgram >= 0 && program != onlyProgram))
                        continue;
                    // The block count rounds up so the script covers every frame: 16384 frames in
                    // blocks of 100 gives (16384 + 99) / 100 = 164 blocks.
                    const auto changes = scriptFor(p->numParams(), p->numPrograms(), program,
                                                   (frames + block - 1) / block, static_cast<std::uint32_t>(block));
                    const RenderResult r = renderThrough(*p, rate, block, program, frames, changes);
                    char key[128], hex[32];
                    // The rate prints without decimals and the hash as 16 zero-padded hex digits,
                    // so checking is an exact string comparison with the stored text.
                    std::snprintf(key, sizeof(key), "%s %.0f %d %d %ld", lib, static_cast<double>(rate), block, program,
                                  frames);
                    std::snprintf(hex, sizeof(hex), "%016llx", static_cast<unsigned long long>(r.hash));
                    written << key << ' ' << hex << '\n';
                    if (mode == "--check") {
                        const auto it = stored.find(key);
                        // A render missing from the file counts as differing, but stored entries
                        // that were not rendered are never reported.
                        if (it == stored.end()) {
                            std::printf("missing  %s\n", key);
                            ++differing;
                        } else if (it->second != hex) {
                            std::printf("DIFFERS  %s: %s, stored %s\n", key, hex, it->second.c_str());
                            ++differing;
                        }
                        ++checked;
                    }
                }
            }
    }
    // Output is held until every render has finished, so a failed load (exit 2) writes nothing.
    if (mode == "--write" && file == "-") {
        std::fputs(written.str().c_str(), stdout);
        return 0;
    }
    if (mode == "--write") {
        std::ofstream f(file);
        f << written.str();
        return f ? 0 : 2;
    }
    // checked counts every compared render, including missing ones.
    std::printf("renderhash: %d renders, %d differ\n", checked, differing);
    return differing == 0 ? 0 : 1;
}

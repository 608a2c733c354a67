// A deterministic render of a plug-in library through the VST 2 interface: a synthetic signal, block sizes that do
// not divide it, and parameter and program changes between blocks, hashed bit for bit. The same script serves the
// render identity check (any change to the DSP or the parameter path that alters a single output bit shows) and the
// threading tests' "rendered alone" references.
#pragma once

#include "VstLoader.h"
#include "support/Paths.h"
#include "support/SeededRandom.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace corvan::render {

// The four plug-in libraries the family builds.
inline const char* const kLibraries[] = {"OstrandStripline", "Larkspur", "Brassica", "Quillon"};

// Names a test of a suite run over kLibraries by its library.
struct LibraryName
{
    template <class ParamInfo> std::string operator()(const ParamInfo& info) const { return info.param; }
};

using corvan::test::pluginPath;
using Lcg = corvan::test::SeededRandom;

struct Hash
{
    std::uint64_t h = 1469598103934665603ull;
    void add(const void* data, std::size_t bytes)
    {
        const auto* p = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < bytes; ++i) {
            h ^= p[i];
            h *= 1099511628211ull;
        }
    }
};

// The test signal of channel c at frame n: two partials gliding over speech-like pitch, a little noise, and a
// quiet stretch so that gates, expanders and the denormal guard all get their turn.
inline float signalAt(int c, long n, float rate)
{
    const double t = static_cast<double>(n) / rate;
    const double f = 180.0 + 60.0 * std::sin(2.0 * 3.141592653589793 * 1.3 * t);
    const double phase = 2.0 * 3.141592653589793 * f * t;
    std::uint32_t x = static_cast<std::uint32_t>(n) * 2654435761u + static_cast<std::uint32_t>(c) * 40503u;
    x ^= x >> 13;
    x *= 0x5bd1e995u;
    x ^= x >> 15;
    const double noise = (static_cast<double>(x & 0xFFFF) / 32768.0 - 1.0) * 0.02;
    const double env = std::fmod(t, 0.5) < 0.4 ? 0.6 : 0.0;
    return static_cast<float>(env * (std::sin(phase) + 0.3 * std::sin(3.0 * phase + c)) + noise);
}

// One change made between two blocks.
struct Change
{
    long block;  // made before this block
    int param;   // -1: a program change
    float value; // normalised value, or the program number
};

// The changes of one render: a parameter every few blocks and one program change in the middle.
inline std::vector<Change> scriptFor(int numParams, int numPrograms, int program, long blocks, std::uint32_t seed)
{
    std::vector<Change> out;
    Lcg g(seed * 7919u + static_cast<std::uint32_t>(program));
    const long every = blocks > 64 ? blocks / 24 : 3;
    for (long b = every; b < blocks; b += every) {
        if (b == every * 12 && numPrograms > 1)
            out.push_back({b, -1, static_cast<float>((program + 1 + g.below(numPrograms - 1)) % numPrograms)});
        else
            out.push_back({b, g.below(numParams), static_cast<float>(g.unit())});
    }
    return out;
}

struct RenderResult
{
    std::uint64_t hash = 0;
    std::vector<std::vector<float>> output; // kept when asked for
};

// Renders `frames` frames of program `program` at `rate` in blocks of `block`, applying the script's changes
// between blocks through the host interface, and hashes every output sample and the host-visible values at the end.
inline RenderResult renderThrough(corvan::host::Plugin& p, float rate, int block, int program, long frames,
                                  const std::vector<Change>& changes, bool keepOutput = false)
{
    RenderResult r;
    p.open();
    p.setSampleRate(rate);
    p.setBlockSize(block);
    p.setProgram(program);
    p.resume();
    const int ni = p.numInputs();
    const int no = p.numOutputs();
    std::vector<std::vector<float>> in(static_cast<std::size_t>(ni),
                                       std::vector<float>(static_cast<std::size_t>(block)));
    std::vector<std::vector<float>> out(static_cast<std::size_t>(no),
                                        std::vector<float>(static_cast<std::size_t>(block)));
    std::vector<float*> ins(static_cast<std::size_t>(ni)), outs(static_cast<std::size_t>(no));
    if (keepOutput)
        r.output.assign(static_cast<std::size_t>(no), {});
    Hash h;
    std::size_t next = 0;
    long n = 0;
    for (long b = 0; n < frames; ++b) {
        while (next < changes.size() && changes[next].block <= b) {
            const Change& c = changes[next++];
            if (c.param < 0)
                p.setProgram(static_cast<int>(c.value));
            else
                p.setParameter(c.param, c.value);
        }
        const int len = static_cast<int>(std::min<long>(block, frames - n));
        for (int c = 0; c < ni; ++c) {
            for (int i = 0; i < len; ++i)
                in[static_cast<std::size_t>(c)][static_cast<std::size_t>(i)] = signalAt(c, n + i, rate);
            ins[static_cast<std::size_t>(c)] = in[static_cast<std::size_t>(c)].data();
        }
        for (int c = 0; c < no; ++c)
            outs[static_cast<std::size_t>(c)] = out[static_cast<std::size_t>(c)].data();
        p.processReplacing(ins.data(), outs.data(), len);
        for (int c = 0; c < no; ++c) {
            h.add(out[static_cast<std::size_t>(c)].data(), sizeof(float) * static_cast<std::size_t>(len));
            if (keepOutput)
                r.output[static_cast<std::size_t>(c)].insert(r.output[static_cast<std::size_t>(c)].end(),
                                                             out[static_cast<std::size_t>(c)].begin(),
                                                             out[static_cast<std::size_t>(c)].begin() + len);
        }
        n += len;
    }
    for (int i = 0; i < p.numParams(); ++i) {
        const float v = p.getParameter(i);
        h.add(&v, sizeof(v));
    }
    const int prog = p.program();
    h.add(&prog, sizeof(prog));
    r.hash = h.h;
    return r;
}

} // namespace corvan::render

#include "Stripline.h"

#include "ZAudioEffect.h"
#include "emulation/DenormalNoise.h"

#include <algorithm>
#include <bit>
#include <cmath>

using namespace stripline;

namespace {

// Plain values arrive as floats from any caller; a value that is no number or beyond int gives a defined result.
int truncPlain(float plain)
{
    if (!(plain > -2147483648.0f && plain < 2147483648.0f)) {
        return plain > 0.0f ? 0x7FFFFFFF : plain < 0.0f ? -0x7FFFFFFF - 1 : 0;
    }
    return static_cast<int>(plain);
}

std::int16_t lowByte(int v)
{
    return static_cast<std::int16_t>(static_cast<std::uint8_t>(v & 0xFF));
}

// The per-sample peak decay: about 76 dB per second at 44.1 kHz.
constexpr float kMeterDecay = 0.99980003f;

// Both channels run through the equaliser side by side, one lane each; every lane computes exactly what the
// scalar formula would, in the same order.
typedef float Stereo __attribute__((vector_size(16)));

// Biquad band: out = c4 in0 + c3 in1 + c2 in2 + c1 out1 + c0 out2, with the band's histories at h[0..3].
inline Stereo runBand(const Stereo* c, Stereo in, Stereo* h)
{
    const Stereo out = c[4] * in + c[3] * h[0] + c[2] * h[1] + c[1] * h[2] + c[0] * h[3];
    h[1] = h[0];
    h[0] = in;
    return out;
}

} // namespace

Stripline::Stripline(ZAudioEffect* effectIn) : ZPluginCore(effectIn)
{
    setSampleRate(44100.0);
}

void Stripline::setSampleRate(double rate)
{
    if (!(rate >= 0.0 && rate < 1.0e9)) {
        return;
    }
    switch (static_cast<long>(rate)) {
    case 11025:
        rateCode = 8;
        break;
    case 22050:
        rateCode = 9;
        break;
    case 32000:
        rateCode = 1;
        break;
    case 44100:
        rateCode = 2;
        break;
    case 48000:
        rateCode = 3;
        break;
    case 64000:
        rateCode = 5;
        break;
    case 88200:
        rateCode = 6;
        break;
    case 96000:
        rateCode = 7;
        break;
    default:
        break;
    }
}

void Stripline::resume()
{
    noise = DenormalNoiseSequence{};
    envelope = 0;
    gainPrev = 0;
    gainSmoothed = 0;
    holdCounter = 0;
    releaseCounter = 0;
    for (auto& channel : history)
        std::fill(std::begin(channel), std::end(channel), 0.0f);
    meterGR = 0.0f;
    meterL = 0.0f;
    meterR = 0.0f;
}

void Stripline::suspend()
{
    for (short m = 0; m < 3; ++m) {
        effect->pushMeter(m, 0.0f);
    }
}

void Stripline::redesignDynamics()
{
    updateDynamics(dynParams, dynState, rateCode);
}

void Stripline::redesignEq()
{
    for (int b = 0; b < kNumBands; ++b) {
        designEqBand(bands[static_cast<std::size_t>(b)], bandCoefs[static_cast<std::size_t>(b)].data(), rateCode);
    }
}

void Stripline::setParameter(int index, float plain)
{
    const int v = truncPlain(plain);
    switch (index) {
    case 0:
        phase = static_cast<std::uint8_t>(v);
        break;
    case 1:
        attGain = dbToLinear(v);
        break;
    case 2:
        dynamicsOn = static_cast<std::uint8_t>(v);
        break;
    case 3:
        if (v >= 0 && v <= 5) {
            dynParams.type = static_cast<std::int16_t>(v);
        }
        break;
    case 4:
        dynParams.attack = lowByte(v);
        break;
    case 5:
        dynParams.release = lowByte(v);
        break;
    case 6:
        dynParams.ratio = lowByte(v);
        break;
    case 7: {
        const int b = v & 0xFF;
        dynParams.outGain = static_cast<std::int16_t>(dynParams.type == 0 || dynParams.type == 3 ? b : b - 180);
        break;
    }
    case 8:
        dynParams.knee = lowByte(v);
        break;
    case 9:
        dynParams.threshold = static_cast<std::int16_t>(std::clamp(v, -32768, 32767));
        break;
    case 10:
        dynParams.outGain = static_cast<std::int16_t>(std::clamp(v, -32768, 32767));
        break;
    case 11:
        dynParams.knee = lowByte(v);
        break;
    case 12:
        dynParams.release = lowByte(v);
        break;
    case 13:
        eqOn = static_cast<std::uint8_t>(v);
        break;
    case 14:
        if (v == 42 || v == 43) {
            return;
        }
        if (v == 41) {
            bands[0].shape = kShapeLowShelf;
            bands[0].q = 0;
        } else if (v == 44) {
            bands[0].shape = kShapeHighPass;
            bands[0].q = 23;
        } else {
            bands[0].shape = kShapePeaking;
            bands[0].q = v;
        }
        break;
    case 15:
        bands[0].freq = v;
        break;
    case 19:
        bands[1].freq = v;
        break;
    case 22:
        bands[2].freq = v;
        break;
    case 25:
        bands[3].freq = v;
        break;
    case 16:
        bands[0].gain = v;
        break;
    case 20:
        bands[1].gain = v;
        break;
    case 23:
        bands[2].gain = v;
        break;
    case 26:
        bands[3].gain = v;
        break;
    case 17:
        bands[0].gain = v != 0 ? 0 : -1;
        break;
    case 18:
    case 21:
        if (v > 40) {
            return;
        }
        bands[index == 18 ? 1 : 2].q = v;
        break;
    case 24:
        if (v == 41 || v == 44) {
            return;
        }
        if (v == 42) {
            bands[3].shape = kShapeHighShelf;
            bands[3].q = 0;
        } else if (v == 43) {
            bands[3].shape = kShapeLowPass;
            bands[3].q = 23;
        } else {
            bands[3].shape = kShapePeaking;
            bands[3].q = v;
        }
        break;
    case 27:
        bands[3].gain = v != 0 ? 0 : -1;
        break;
    default:
        return;
    }
    if (index <= 12) {
        redesignDynamics();
    } else {
        redesignEq();
    }
}

void Stripline::processBlock(float** inputs, float** outputs, int frames)
{
    if (frames <= 0 || inputs == nullptr || outputs == nullptr || inputs[0] == nullptr || inputs[1] == nullptr ||
        outputs[0] == nullptr || outputs[1] == nullptr) {
        pushMeters();
        return;
    }
    const float* inL = inputs[0];
    const float* inR = inputs[1];
    float* outL = outputs[0];
    float* outR = outputs[1];

    // What the per-sample road reads, as it stands at the start of the block.
    const bool reverse = phase != 0;
    const double attScale = static_cast<double>(attGain) * 0x1p-28;
    const bool eqActive = eqOn != 0;
    const bool dynActive = dynamicsOn != 0;
    Stereo coefs[kNumBands][5];
    for (int b = 0; b < kNumBands; ++b) {
        for (int k = 0; k < 5; ++k) {
            const float c = bandCoefs[static_cast<std::size_t>(b)][static_cast<std::size_t>(k)];
            coefs[b][k] = Stereo{c, c, c, c};
        }
    }
    const DynamicsState dyn = dynState;
    const int holdCount = decodeTime((dyn.timeCodes >> 16) & 0xFFu);
    const int releaseCount = decodeTime(dyn.timeCodes & 0xFFu);
    const double levelScale = static_cast<double>(dyn.levelScale);
    const double c0 = dyn.attackCoefs[0];
    const double c1 = dyn.attackCoefs[1];
    const double c2 = dyn.attackCoefs[2];
    const double grFactor = static_cast<double>(dyn.grScale) * 0x1p-30; // 2 x grScale x 2^-31

    Stereo hist[10];
    for (int k = 0; k < 10; ++k) {
        hist[k] = Stereo{history[0][k], history[1][k], 0.0f, 0.0f};
    }
    std::int32_t env = envelope;
    std::int32_t hold = holdCounter;
    std::int32_t release = releaseCounter;
    std::int32_t prev = gainPrev;
    std::int32_t smoothed = gainSmoothed;
    float peakGR = meterGR;
    float peakL = meterL;
    float peakR = meterR;

    // Two stages: the input, equaliser and level detection of a frame, and the dynamics and meters of the frame a
    // few frames back. The detector's envelope follows each frame's level, so with the gain worked out right after
    // the level every frame's gain waited for that frame's whole equaliser chain; a frame's level is ready well
    // before its gain is needed, and both stages' chains overlap.
    constexpr int kPiece = 128;
    float pieceL[kPiece];
    float pieceR[kPiece];
    int pieceCode[kPiece];
    float cleanL[kPiece];
    float cleanR[kPiece];
    for (int done = 0; done < frames; done += kPiece) {
        const int n = std::min(frames - done, kPiece);
        // A bad sample from upstream is rare and a check per sample costs the road some 5 %: each piece is checked
        // in one pass, and only a piece that holds one is read through a cleaned copy.
        const float* pieceInL = inL + done;
        const float* pieceInR = inR + done;
        if (!allUsableInput(pieceInL, n) || !allUsableInput(pieceInR, n)) {
            for (int i = 0; i < n; ++i) {
                cleanL[i] = usableInput(pieceInL[i]);
                cleanR[i] = usableInput(pieceInR[i]);
            }
            pieceInL = cleanL;
            pieceInR = cleanR;
        }
        const auto inputStage = [&](int i) __attribute__((always_inline))
        {
            float nL;
            float nR;
            noise.nextPair(nL, nR);
            float l = (pieceInL[i] + nL) * 0.125f;
            float r = (pieceInR[i] + nR) * 0.125f;
            if (reverse) {
                l = -l;
                r = -r;
            }
            l = static_cast<float>(static_cast<double>(l) * attScale);
            r = static_cast<float>(static_cast<double>(r) * attScale);
            if (eqActive) {
                Stereo x{l, r, 0.0f, 0.0f};
                for (int b = 0; b < kNumBands; ++b) {
                    x = runBand(coefs[b], x, hist + 2 * b);
                }
                hist[9] = hist[8];
                hist[8] = x;
                l = x[0];
                r = x[1];
            }
            l = std::min(std::max(l, -1.0f), 1.0f);
            r = std::min(std::max(r, -1.0f), 1.0f);
            pieceL[i] = l;
            pieceR[i] = r;
            if (dynActive) {
                const float level = std::max(std::fabs(l), std::fabs(r));
                // The scaled level can leave 32 bits at low thresholds; holding it at the top code keeps the
                // detector monotonic.
                const double scaled = static_cast<double>(level) * levelScale;
                const std::uint32_t x = scaled < 536870912.0
                                            ? static_cast<std::uint32_t>(static_cast<std::int32_t>(scaled)) * 4u
                                            : std::uint32_t{0x7FFFFFFF};
                pieceCode[i] = levelCode(x);
            }
        };
        const auto dynamicsStage = [&](int i) __attribute__((always_inline))
        {
            const float l = pieceL[i];
            const float r = pieceR[i];
            float yL;
            float yR;
            if (dynActive) {
                const int code = pieceCode[i];
                if (env <= code) {
                    env = code;
                    hold = holdCount;
                } else if (hold >= 0) {
                    --hold;
                    release = releaseCount;
                } else if (--release < 0) {
                    --env;
                    release = releaseCount;
                }
                const int seg = (env >> 8) & 0xF;
                const std::int32_t f = env & 0xFF;
                const std::int32_t a = dyn.curve[static_cast<std::size_t>(seg)];
                const std::int32_t b = seg == 15 ? a : dyn.curve[static_cast<std::size_t>(seg + 1)];
                const std::int32_t g = f * b + (255 - f) * a;
                double next = c0 * g + c2 * smoothed + c1 * prev;
                next = std::min(std::max(next, -2147483648.0), 2147483647.0);
                smoothed = static_cast<std::int32_t>(next);
                prev = g;
                const float gain = static_cast<float>(smoothed * 0x1p-27);
                const float m = std::min(static_cast<float>(std::fabs(grFactor * gain)), 1.0f);
                peakGR = std::max(m, peakGR * kMeterDecay);
                yL = gain * l * 8.0f;
                yR = gain * r * 8.0f;
            } else {
                yL = l * 8.0f;
                yR = r * 8.0f;
            }
            peakL = std::max(std::min(std::fabs(yL), 1.0f), peakL * kMeterDecay);
            peakR = std::max(std::min(std::fabs(yR), 1.0f), peakR * kMeterDecay);
            outL[done + i] = yL;
            outR[done + i] = yR;
        };
        constexpr int kLag = 8;
        for (int i = 0; i < n; ++i) {
            inputStage(i);
            if (i >= kLag) {
                dynamicsStage(i - kLag);
            }
        }
        for (int i = std::max(n - kLag, 0); i < n; ++i) {
            dynamicsStage(i);
        }
    }

    for (int k = 0; k < 10; ++k) {
        history[0][k] = hist[k][0];
        history[1][k] = hist[k][1];
    }
    envelope = env;
    holdCounter = hold;
    releaseCounter = release;
    gainPrev = prev;
    gainSmoothed = smoothed;
    meterGR = peakGR;
    meterL = peakL;
    meterR = peakR;
    pushMeters();
}

// The meters carry lit-segment counts as the bit pattern of an integer in the float slot. Codes come from the held
// peaks, which after a block equal the last sample's codes; a block of no frames shows the held peaks again.
void Stripline::pushMeters()
{
    const int grCode = dynamicsOn != 0 ? meterCode(meterGR) : 0xFFF;
    const auto segments = [](int count) { return std::bit_cast<float>(static_cast<std::uint32_t>(count)); };
    effect->pushMeter(kMeterGain, segments(gainSegments(grCode)));
    effect->pushMeter(kMeterLeft, segments(levelSegments(meterCode(meterL))));
    effect->pushMeter(kMeterRight, segments(levelSegments(meterCode(meterR))));
}

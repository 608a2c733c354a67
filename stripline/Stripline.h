// The channel strip's DSP core: noise, input scaling, phase, attenuation, four equaliser biquads, clip, the dynamics
// processor on a 12-bit logarithmic level detector, output scaling and three peak meters.
#pragma once

#include "emulation/DenormalNoise.h"

#include "StriplineCurves.h"
#include "ZPluginCore.h"

#include <array>
#include <cstdint>

class Stripline : public ZPluginCore
{
public:
    explicit Stripline(ZAudioEffect* effect);
    ~Stripline() override = default;

    // Any thread: applies one plain value and redesigns what depends on it at once, without a lock.
    void setParameter(int index, float plain) override;
    // Audio thread: two inputs, two outputs, any frame count; allocates nothing.
    void processBlock(float** inputs, float** outputs, int frames) override;
    // Dispatcher thread: only selects the rate's tables; the plug-in re-sends every parameter afterwards.
    void setSampleRate(double rate) override;
    // Dispatcher thread: the meters read zero while the effect is off.
    void suspend() override;
    // Starts the sound afresh: the detector, the gain smoothing, the equaliser histories, the meters' peaks and the
    // noise sequence as a new instance has them; the settings stay.
    void resume() override;

    // Read-only views for the editor and the tests.
    int getRateCode() const { return rateCode; }
    const stripline::DynamicsParams& getDynamicsParams() const { return dynParams; }
    const stripline::DynamicsState& getDynamicsState() const { return dynState; }
    const stripline::EqBand& getBand(int band) const { return bands[static_cast<std::size_t>(band & 3)]; }
    const float* getBandCoefs(int band) const { return bandCoefs[static_cast<std::size_t>(band & 3)].data(); }
    int getEnvelope() const { return envelope; }

    static constexpr int kNumBands = 4;
    static constexpr int kMeterGain = 0;
    static constexpr int kMeterLeft = 1;
    static constexpr int kMeterRight = 2;

private:
    // This instance's own anti-denormal sequence.
    DenormalNoiseSequence noise;
    void redesignDynamics();
    void redesignEq();
    void pushMeters();

    std::uint8_t rateCode = 2;
    std::uint8_t phase = 0;
    std::int32_t attGain = 0;
    std::uint8_t dynamicsOn = 0;
    std::uint8_t eqOn = 0;
    stripline::DynamicsParams dynParams{};
    stripline::DynamicsState dynState{};
    std::array<std::array<float, 5>, kNumBands> bandCoefs{};
    std::array<stripline::EqBand, kNumBands> bands{};

    std::int32_t envelope = 0;
    std::int32_t gainPrev = 0;
    std::int32_t gainSmoothed = 0;
    std::int32_t holdCounter = 0;
    std::int32_t releaseCounter = 0;

    // Per channel: the last two inputs, then the last two outputs of each band (the next band's past inputs).
    float history[2][10]{};

    float meterGR = 0.0f;
    float meterL = 0.0f;
    float meterR = 0.0f;
};

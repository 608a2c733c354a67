#pragma once

#include <cstdint>
#include <vector>

// Produces the corrected output by pitch-synchronous overlap-add: once per detected period it cuts a grain of two
// periods out of the input (Hann window), optionally resamples it to move the formants, and places copies of the
// latest grain into an output accumulator at intervals of the period divided by the wanted pitch ratio. When the
// voice is not voiced it fades to the unprocessed signal within 5 ms.
//
// The shifter consumes the caller's dry ring: what it takes into a grain is removed from the ring, so each next grain
// starts with what the previous grain's window left behind, and with nothing shifted the grains add up to the input.
class PitchShifter
{
public:
    // The grain holds this many samples at 44.1 kHz and below, and the same span of time (two periods of a voice
    // down to about 21.5 Hz) at higher rates.
    static constexpr int kMaxGrain = 4096;

    PitchShifter();
    PitchShifter(const PitchShifter&) = delete;
    PitchShifter& operator=(const PitchShifter&) = delete;

    // Reallocates the buffers: never concurrently with process (a host sets the rate while suspended).
    void setSampleRate(double rate);
    // Audio thread, at every voiced onset.
    void reset();
    // A new shifter's grain state besides: the offsets, the period and the grain lengths too. Settings stay.
    void restart();
    // Parameter setters (any thread, no locks).
    void setPitchShift(double semitones);
    void setTuneOut(double hz);
    void setFormantShift(double v); // -50..50
    void setKeepFormant(bool on);

    // Audio thread, once per sample. pitch and target in cents; the rings hold `size` samples and the output is
    // built at readPosition; state 0 is voiced. Allocates nothing.
    double process(double pitch, double target, double* dryRing, const double* analysisRing, int size, int readPosition,
                   std::uint16_t state);

    double getPitchRatio() const { return mPitchRatio; }
    double getOutputRatio() const { return mOutputRatio; }
    double getFormantRatio() const { return mFormantRatio; }
    int getCrossfadeLength() const { return mCrossfadeLength; }
    int getCrossfadeCounter() const { return mCrossfadeCounter; }
    int getAccumulatorLength() const { return mN; }
    // Samples in the grain as it was last placed (after any resampling).
    int getResampledLength() const { return mResampledLength; }
    int getGrainLength() const { return mGrainLength; }

private:
    void buildWindow();
    double windowAt(double position) const;
    void analyse(double pitch, double* dryRing, int size, int readPosition);
    void synthesise(double pitch, double target, std::uint16_t state);

    double mWindow[258] = {};
    bool mFirstGrain = true;
    double mInputPhase = 1.0;
    double mOutputPhase = 1.0;
    int mOutputPosition = 0;
    int mCrossfadeCounter = -1;
    int mCrossfadeLength = 220;
    double mPitchRatio = 1.0;
    double mFormantRatio = 1.0;
    double mGrainPeriods = 2.0;
    bool mKeepFormant = true;
    double mAnalysisOffset = 0.0;
    double mSynthesisOffset = 0.0;
    double mPeriod = 0.0;
    bool mNewGrain = true;
    double mSampleRate = 44100.0;
    std::vector<double> mAccumulator;
    std::vector<double> mGrain; // mGrainCapacity samples and two zero guard values after a grain's end
    int mGrainCapacity = kMaxGrain;
    double mGrainSpan = 0.0; // the length the last grain was cut to, before rounding up to whole samples
    std::vector<double> mResampledBuffer; // mResampled = buffer + 1, so index -1 reads a permanent 0
    double* mResampled = nullptr;
    int mN = 0;
    int mGrainLength = 0;
    int mResampledLength = 0;
    double mTuneOut = 440.0;
    double mOutputRatio = 1.0;
};

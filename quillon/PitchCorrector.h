// The pitch corrector's DSP core: detection 20 ms behind the input, a correction target once per millisecond of
// voiced audio, grain shifting 40 ms behind the input, MIDI notes and bend, and display events for the editor.
#pragma once

#include "Rand15.h"
#include "ZPluginCore.h"

#include <cstdint>
#include <memory>

class NoteSelection;
class PitchDetector;
class PitchShifter;
class PitchTarget;

// One queued message to the editor, delivered when the audio it describes is heard. The editor receives the address
// of `a` and reads the three payload words from there.
struct DisplayEvent
{
    std::int32_t due;   // samples until the event is shown
    std::uint16_t code; // DisplayCode
    std::uint16_t a;
    std::uint16_t b;
    std::uint16_t c;
};

// The codes of notifyEditor. The core sends 1-6; the plug-in class sends kSceneController with one byte of payload.
enum DisplayCode : int {
    kIndicatorRange = 1, // a lower position, b upper position, c 1 when the detected pitch lies above the corrected
    kIndicatorClear = 2,
    kPitchMark = 3, // a position of the smoothed detected pitch
    kPitchMarkClear = 4,
    kKeyLight = 5, // a pitch class
    kKeysClear = 6,
    kSceneController = 7,
};

// Indicator position of a pitch on a scale of 216 steps per octave starting at C; `centsPlus50` is a pitch in
// cents plus 50.
std::uint16_t indicatorPosition(double centsPlus50);

class PitchCorrector : public ZPluginCore
{
public:
    explicit PitchCorrector(ZAudioEffect* effect);
    ~PitchCorrector() override;

    int canDo(const char* text) override;
    // Parameter index of the plug-in's table and its plain value. Key, scale, custom mask and MIDI control mode
    // also set the shared note selection (the plug-in sets that itself and sends the commands below instead).
    void setParameter(int index, float plain) override;
    // The plug-in's commands: kKeyNotesCommand (extra: the key-and-scale answer as a pitch-class mask) and
    // kMidiModeCommand (index: the mode) reach the target alone, not the shared note selection.
    void applyCommand(const ZCoreCommand& command) override;
    // "PitCorrect" at 0 or 100 restarts the pitch hold and every "PitDetect" the pitch smoothers; "Scene MIDI" off
    // and a tuning that is no frequency change nothing. Every other command only stores.
    ZCommandEffect commandEffect(const ZCoreCommand& command) const override;
    static constexpr std::int32_t kKeyNotesCommand = kCoreCustom;
    static constexpr std::int32_t kMidiModeCommand = kCoreCustom + 1;
    // Audio thread; allocates nothing.
    void processBlock(float** inputs, float** outputs, int frames) override;
    // Dispatcher thread, while suspended (the shifter reallocates).
    void setSampleRate(double rate) override;
    void suspend() override;
    void resume() override;
    bool wantsMidi() override;
    void setMidiControlMode(int mode) override;

    // Called once by the plug-in constructor; the selection is not owned.
    virtual void setNoteSelection(NoteSelection* selection);
    // Audio thread.
    virtual void ageDisplayEvents(int frames);
    virtual void deliverDisplayEvents(int frames);
    virtual void queueDisplayEvent(const DisplayEvent& event);
    virtual void postIndicatorRange(std::uint16_t a, std::uint16_t b, std::uint16_t c);
    virtual void postIndicatorClear();
    virtual void postPitchMark(std::uint16_t a);
    virtual void postPitchMarkClear();
    virtual void postKeyLight(std::uint16_t a);
    virtual void postKeysClear();
    // At once, on the calling thread, not through the queue.
    virtual void notifyIndicatorClear();
    virtual void notifyPitchMark(std::uint16_t a);
    virtual void notifyPitchMarkClear();
    virtual void notifyKeysClear();

    // Input history size. Both read positions lie the latency behind the write position, so the rings hold the
    // latency of every rate the signal chain accepts (up to 384 kHz).
    static constexpr int kRingSize = 16384;
    static constexpr int kEventRingSize = 2048;

    int getLatency() const { return mLatency; }
    int getDetectorOffset() const { return mDetectorOffset; }
    double getInputTuning() const { return mInputTuning; }
    double getBendSemitones() const { return mBend; }
    bool isActive() const { return mActive; }
    int pendingDisplayEvents() const;
    const PitchTarget& getTarget() const { return *mTarget; }
    const PitchShifter& getShifter() const { return *mShifter; }
    const PitchDetector& getDetector() const { return *mDetector; }

private:
    void statistics(double pitch, double corrected);
    void applyShift();

    float mSampleRate = 44100.0f;
    NoteSelection* mNoteSelection = nullptr;
    std::unique_ptr<double[]> mDryRing;
    std::unique_ptr<double[]> mAnalysisRing;
    int mNoteCounts[12] = {};
    int mStatCounter = 0;
    int mWritePosition = 0;
    int mReadPosition = 0;
    std::uint16_t mPreviousState = 3;
    bool mActive = true;
    int mLatency = 0;
    int mDetectorOffset = 0;
    double mTickAccumulator = 1.0;
    double mCorrection = 0.0;
    double mMsPerSample = 0.0;
    double mInputTuning = 0.0;
    double mPitchShift = 0.0;
    double mFormantShift = 0.0;
    std::uint16_t mCurrentBend = 8192;
    std::uint16_t mPreviousBend = 8192;
    std::int16_t mBendRange = 2;
    double mBend = 0.0;
    // Declared in creation order; destroyed target first, then shifter, then detector.
    std::unique_ptr<PitchDetector> mDetector;
    std::unique_ptr<PitchShifter> mShifter;
    std::unique_ptr<PitchTarget> mTarget;
    int mLastLitKey = -1;
    DisplayEvent mEvents[kEventRingSize] = {};
    int mEventRead = 0;
    int mEventWrite = 0;
    Rand15 mNoise; // not the C library's rand(), which takes a lock
};

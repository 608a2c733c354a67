#include "PitchCorrector.h"

#include "NoteSelection.h"
#include "PitchDetector.h"
#include "PitchShifter.h"
#include "PitchTarget.h"
#include "QuillonTables.h"
#include "ZAudioEffect.h"
#include "ZMIDIEvent.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr int kRingMask = PitchCorrector::kRingSize - 1;
static_assert((PitchCorrector::kRingSize & kRingMask) == 0, "ring arithmetic masks the index");

// Pitch and target given to the shifter while not voiced: equal, so nothing is shifted while it fades to dry.
constexpr double kUnvoicedPitch = 7200.0;
constexpr std::uint16_t kVoiced = 0;

int ringIndex(int i)
{
    return i & kRingMask;
}

} // namespace

std::uint16_t indicatorPosition(double centsPlus50)
{
    const auto whole = static_cast<std::int16_t>(static_cast<long>(std::trunc(centsPlus50)));
    int r = whole % 1200;
    // A pitch below C-2 would give a negative remainder; it belongs to the same place in its octave.
    if (r < 0)
        r += 1200;
    return static_cast<std::uint16_t>((216 * r) / 1200);
}

PitchCorrector::PitchCorrector(ZAudioEffect* owner)
    : ZPluginCore(owner), mDryRing(new double[kRingSize]()), mAnalysisRing(new double[kRingSize]())
{
    mDetector = std::make_unique<PitchDetector>();
    mShifter = std::make_unique<PitchShifter>();
    PitchCorrector::setSampleRate(44100.0);
    mTarget = std::make_unique<PitchTarget>();
}

PitchCorrector::~PitchCorrector() = default;

int PitchCorrector::canDo(const char* text)
{
    if (text == nullptr)
        return 0;
    for (const char* yes : {"receiveVstEvents", "receiveVstMidiEvent", "receiveVstTimeInfo"})
        if (std::strcmp(text, yes) == 0)
            return 1;
    return 0;
}

void PitchCorrector::applyShift()
{
    if (mActive) {
        mShifter->setPitchShift(mPitchShift + mBend);
        mShifter->setFormantShift(mFormantShift);
    } else {
        mShifter->setPitchShift(0.0);
        mShifter->setFormantShift(0.0);
    }
}

void PitchCorrector::setParameter(int index, float plain)
{
    using namespace quillon;
    switch (index) {
    case kMidiKbCtrl: {
        const int mode = static_cast<int>(plain);
        setMidiControlMode(mode == 1 || mode == 2 ? mode : 0);
        break;
    }
    case kPitchShift:
        mPitchShift = plain;
        mShifter->setPitchShift(mActive ? mPitchShift + mBend : 0.0);
        break;
    case kFormantShift:
        mFormantShift = plain;
        mShifter->setFormantShift(mActive ? mFormantShift : 0.0);
        break;
    case kKey:
        if (mNoteSelection != nullptr) {
            mNoteSelection->setKey(static_cast<std::int16_t>(plain));
            mTarget->updateNoteSet(*mNoteSelection);
        }
        break;
    case kScale:
        if (mNoteSelection != nullptr) {
            mNoteSelection->setScale(static_cast<std::int16_t>(plain));
            mTarget->updateNoteSet(*mNoteSelection);
        }
        break;
    case kLoLimit:
        mTarget->setLoLimit(plain);
        break;
    case kHiLimit:
        mTarget->setHiLimit(plain);
        break;
    case kCustomMask:
        if (mNoteSelection != nullptr) {
            const int mask = std::clamp(static_cast<int>(plain + 0.5f), 0, 4095);
            for (int pc = 0; pc < 12; ++pc)
                mNoteSelection->setCustomBit(static_cast<std::int16_t>(pc), ((mask >> pc) & 1) != 0);
            mTarget->updateNoteSet(*mNoteSelection);
        }
        break;
    case kAlgorithm:
        mDetector->setAlgorithm(static_cast<std::int16_t>(plain), static_cast<double>(mSampleRate));
        break;
    case kPitDetect:
        mTarget->setPitDetect(plain);
        break;
    case kPitCorrect:
        mTarget->setPitCorrect(plain);
        break;
    case kKpFormant:
        mShifter->setKeepFormant(plain != 0.0f);
        break;
    case kMTuneIn:
        // The reference is scaled by the float nearest 1/440, as the tuning has always been computed.
        if (plain > 0.0f)
            mInputTuning = 1200.0 * std::log2(static_cast<double>(plain) * static_cast<double>(1.0f / 440.0f));
        break;
    case kMTuneOut:
        mShifter->setTuneOut(plain);
        break;
    case kBypass:
        mActive = !(plain > 0.0f);
        applyShift();
        break;
    case kSceneMidi:
        if (plain != 0.0f) {
            const int controller = std::clamp(static_cast<int>(std::trunc(plain - 1.0f)), 0, 127);
            if (ZMIDIEvent* tracker = effect != nullptr ? effect->getMidiTracker() : nullptr)
                tracker->setControllerNumber(static_cast<short>(controller));
        }
        break;
    default:
        break;
    }
}

void PitchCorrector::applyCommand(const ZCoreCommand& command)
{
    if (command.kind == kKeyNotesCommand)
        mTarget->updateNoteSet(static_cast<std::uint16_t>(command.extra));
    else if (command.kind == kMidiModeCommand)
        mTarget->setMidiControlMode(static_cast<std::int16_t>(command.index));
    else
        ZPluginCore::applyCommand(command);
}

ZCommandEffect PitchCorrector::commandEffect(const ZCoreCommand& command) const
{
    using namespace quillon;
    if (command.kind != kCoreParameter)
        return ZCommandEffect::kStores;
    // As setParameter and the target's setters take the value.
    const float plain = command.value;
    switch (command.index) {
    case kPitCorrect:
        return plain == 0.0f || plain == 100.0f ? ZCommandEffect::kRestarts : ZCommandEffect::kStores;
    case kPitDetect:
        return ZCommandEffect::kRestarts;
    case kMTuneIn:
        return plain > 0.0f ? ZCommandEffect::kStores : ZCommandEffect::kNothing;
    case kSceneMidi:
        return plain != 0.0f ? ZCommandEffect::kStores : ZCommandEffect::kNothing;
    default:
        return ZCommandEffect::kStores;
    }
}

void PitchCorrector::setMidiControlMode(int mode)
{
    if (mNoteSelection != nullptr)
        mNoteSelection->setMidiControlMode(static_cast<std::int16_t>(mode));
    mTarget->setMidiControlMode(static_cast<std::int16_t>(mode));
}

void PitchCorrector::setNoteSelection(NoteSelection* selection)
{
    mNoteSelection = selection;
}

void PitchCorrector::setSampleRate(double rate)
{
    mSampleRate = static_cast<float>(rate);
    mLatency = std::min(static_cast<int>(0.04 * rate), kRingSize - 1);
    mDetectorOffset = std::min(static_cast<int>(0.02 * rate), mLatency);
    mMsPerSample = 1000.0 / rate;
    mDetector->setSampleRate(rate);
    mShifter->setSampleRate(static_cast<double>(mSampleRate));
}

void PitchCorrector::suspend()
{
    notifyIndicatorClear();
    notifyPitchMark(0);
    notifyPitchMarkClear();
    notifyKeysClear();
}

void PitchCorrector::resume()
{
    // A new instance's sound: what the blocks built up goes (input history, detector, target, grains, statistics,
    // the noise floor's sequence); settings, the note selection and the MIDI state stay.
    mEventRead = 0;
    mEventWrite = 0;
    mWritePosition = 0;
    mReadPosition = 0;
    mPreviousState = 3;
    std::fill_n(mDryRing.get(), kRingSize, 0.0);
    std::fill_n(mAnalysisRing.get(), kRingSize, 0.0);
    std::fill(std::begin(mNoteCounts), std::end(mNoteCounts), 0);
    mStatCounter = 0;
    mTickAccumulator = 1.0;
    mCorrection = 0.0;
    mLastLitKey = -1;
    mNoise = Rand15();
    mDetector->restart();
    mShifter->restart();
    if (mTarget)
        mTarget->restart();
}

bool PitchCorrector::wantsMidi()
{
    return true;
}

void PitchCorrector::processBlock(float** inputs, float** outputs, int frames)
{
    ZMIDIEvent* tracker = effect != nullptr ? effect->getMidiTracker() : nullptr;
    int delivered = 0;
    if (frames < 1 || inputs == nullptr || outputs == nullptr || inputs[0] == nullptr || outputs[0] == nullptr) {
        deliverDisplayEvents(0);
        return;
    }
    const float* x = inputs[0];
    float* y = outputs[0];
    double* dry = mDryRing.get();
    double* analysis = mAnalysisRing.get();

    for (int i = 0; i < frames; ++i) {
        if (tracker != nullptr) {
            mCurrentBend = static_cast<std::uint16_t>(tracker->getPitchBend(i));
            if (mCurrentBend != mPreviousBend) {
                mBend = mCurrentBend == 16383 ? static_cast<double>(mBendRange)
                                              : (mCurrentBend - 8192.0) * mBendRange / 8192.0;
                if (mActive)
                    mShifter->setPitchShift(mPitchShift + mBend);
                mPreviousBend = mCurrentBend;
            }
            if (tracker->noteStackChanged(i)) {
                const short count = tracker->getNoteStack(i);
                if (mNoteSelection != nullptr)
                    mNoteSelection->clearHeldNotes();
                mTarget->clearHeldNotes();
                for (short k = 0; k < count; ++k) {
                    const auto note = static_cast<std::int16_t>(static_cast<std::int8_t>(tracker->getBufferedNote(k)));
                    if (mNoteSelection != nullptr)
                        mNoteSelection->addHeldNote(note);
                    mTarget->addHeldNote(note);
                }
                mTarget->finishHeldNotes();
                const short last = tracker->getLastNote(i);
                mTarget->setMidiNote(last);
                if (mNoteSelection != nullptr) {
                    mNoteSelection->setMidiNote(last);
                    mNoteSelection->markHeldChanged();
                }
            }
        }

        // Read before the output is written: the host may pass one buffer as both.
        double v = usableInput(x[i]);
        if (v == 0.0)
            v = (mNoise.next() - 16384) * 1e-16; // silence is never exactly zero
        dry[mWritePosition] = v;
        analysis[mWritePosition] = v;

        mReadPosition = ringIndex(mWritePosition - mLatency);
        const int detectorIndex = ringIndex(mWritePosition - mLatency + mDetectorOffset);
        std::uint16_t state = 2;
        double period = 0.0;
        const double pitch = mDetector->analyse(analysis[detectorIndex] * 32768.0, state, period);
        mWritePosition = ringIndex(mWritePosition + 1);

        if (state == kVoiced) {
            bool tick = false;
            if (mPreviousState != kVoiced) {
                mTickAccumulator = 1.0;
                mCorrection = 0.0;
                mTarget->reset();
                mShifter->reset();
            }
            if (mTickAccumulator >= 1.0) {
                mCorrection = mTarget->step(pitch, mInputTuning);
                mTickAccumulator -= 1.0;
                tick = true;
            }
            mTickAccumulator += mMsPerSample;
            const double corrected = mActive ? pitch + mCorrection : pitch;
            y[i] =
                static_cast<float>(mShifter->process(pitch, corrected, dry, analysis, kRingSize, mReadPosition, state));
            if (tick) {
                statistics(pitch, corrected);
                deliverDisplayEvents(i - delivered);
                delivered = i;
            }
        } else {
            y[i] = static_cast<float>(
                mShifter->process(kUnvoicedPitch, kUnvoicedPitch, dry, analysis, kRingSize, mReadPosition, state));
            if (mPreviousState == kVoiced) {
                postIndicatorClear();
                postPitchMarkClear();
                postKeysClear();
                mLastLitKey = -1;
                mStatCounter = 0;
                std::fill(std::begin(mNoteCounts), std::end(mNoteCounts), 0);
            }
        }
        mPreviousState = state;
    }
    deliverDisplayEvents(frames - delivered);
}

// Once per correction tick: which note was the target, and at times where the indicator stands.
void PitchCorrector::statistics(double pitch, double corrected)
{
    const int note = mTarget->getTargetNote();
    if (note >= 0)
        mNoteCounts[note % 12] += 1;
    mStatCounter += 1;
    if (mStatCounter % 30 == 0) {
        const double smoothed = mTarget->getSmoothedPitch();
        if (pitch > corrected)
            postIndicatorRange(indicatorPosition(corrected + 50.0), indicatorPosition(pitch + 50.0), 1);
        else
            postIndicatorRange(indicatorPosition(pitch + 50.0), indicatorPosition(corrected + 50.0), 0);
        postPitchMark(indicatorPosition(smoothed + 50.0));
    }
    // A cycle of 61 ticks: the class that was the target for most of it lights its key, once.
    if (mStatCounter > 60) {
        mStatCounter = 0;
        for (int p = 0; p < 12; ++p) {
            if (mNoteCounts[p] > 30 && p != mLastLitKey) {
                postKeyLight(static_cast<std::uint16_t>(p));
                mLastLitKey = p;
            }
            mNoteCounts[p] = 0;
        }
    }
}

int PitchCorrector::pendingDisplayEvents() const
{
    return (mEventWrite - mEventRead + kEventRingSize) % kEventRingSize;
}

void PitchCorrector::ageDisplayEvents(int frames)
{
    for (int k = mEventRead; k != mEventWrite; k = (k + 1) % kEventRingSize)
        mEvents[k].due -= frames;
}

void PitchCorrector::deliverDisplayEvents(int frames)
{
    ageDisplayEvents(frames);
    while (mEventRead != mEventWrite && mEvents[mEventRead].due < 0) {
        if (effect != nullptr)
            effect->notifyEditor(mEvents[mEventRead].code, &mEvents[mEventRead].a);
        mEventRead = (mEventRead + 1) % kEventRingSize;
    }
}

void PitchCorrector::queueDisplayEvent(const DisplayEvent& event)
{
    const int next = (mEventWrite + 1) % kEventRingSize;
    // A full ring would look empty once the write index caught up with the read index; the newest event waits out.
    if (next == mEventRead)
        return;
    DisplayEvent& slot = mEvents[mEventWrite];
    slot = event;
    slot.due = effect != nullptr ? effect->keptOutputLatency() : 0;
    mEventWrite = next;
}

void PitchCorrector::postIndicatorRange(std::uint16_t a, std::uint16_t b, std::uint16_t c)
{
    queueDisplayEvent({0, kIndicatorRange, a, b, c});
}

void PitchCorrector::postIndicatorClear()
{
    queueDisplayEvent({0, kIndicatorClear, 0, 0, 0});
}

void PitchCorrector::postPitchMark(std::uint16_t a)
{
    queueDisplayEvent({0, kPitchMark, a, 0, 0});
}

void PitchCorrector::postPitchMarkClear()
{
    queueDisplayEvent({0, kPitchMarkClear, 0, 0, 0});
}

void PitchCorrector::postKeyLight(std::uint16_t a)
{
    queueDisplayEvent({0, kKeyLight, a, 0, 0});
}

void PitchCorrector::postKeysClear()
{
    queueDisplayEvent({0, kKeysClear, 0, 0, 0});
}

void PitchCorrector::notifyIndicatorClear()
{
    if (effect != nullptr)
        effect->notifyEditor(kIndicatorClear, nullptr);
}

void PitchCorrector::notifyPitchMark(std::uint16_t a)
{
    // The editor reads three payload words, whatever the code.
    std::uint16_t payload[3] = {a, 0, 0};
    if (effect != nullptr)
        effect->notifyEditor(kPitchMark, payload);
}

void PitchCorrector::notifyPitchMarkClear()
{
    if (effect != nullptr)
        effect->notifyEditor(kPitchMarkClear, nullptr);
}

void PitchCorrector::notifyKeysClear()
{
    if (effect != nullptr)
        effect->notifyEditor(kKeysClear, nullptr);
}

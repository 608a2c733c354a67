#include "CMEffect.h"

#include "BrassicaTables.h"
#include "ZAudioEffect.h"

#include <algorithm>
#include <new>

namespace {

bool isSwitchParam(int index)
{
    using namespace brassica;
    return index == kLimLOn || index == kLimMOn || index == kLimHOn || index == kLookHd ||
           (index >= kCmpAuto && index <= kBypsH);
}

// Rounds a plain value to a bank value. Values below 0 (and values that are not numbers) give 0 and values beyond
// 16 bits give 65535, so that the calculator's clamp, not a wrap-around, decides where they land.
std::uint16_t bankValue(float plain)
{
    const float p = plain + 0.5f;
    if (!(p >= 0.0f))
        return 0;
    if (p >= 65535.0f)
        return 65535;
    return static_cast<std::uint16_t>(p);
}

} // namespace

CMEffect::CMEffect(ZAudioEffect* owner)
    : ZPluginCore(owner), mEmu(std::make_unique<CEmuMasteringEffect>()),
      mCalc(std::make_unique<CFxMasteringEffect>(mEmu.get()))
{
    mCalc->onCreate();
    // The work buffers exist from the start, so that no block ever has to allocate on the audio thread.
    mIn = std::make_unique<float[]>(2 * kInitialCapacity);
    mOut = std::make_unique<float[]>(2 * kInitialCapacity);
    mCapacity = kInitialCapacity;
    setSampleRate(44100.0);
}

CMEffect::~CMEffect() = default;

void CMEffect::setParameter(int index, float plain)
{
    if (index < 0 || index >= brassica::kNumParams)
        return;
    const std::uint16_t value = isSwitchParam(index) ? (plain >= 0.5f ? 1 : 0) : bankValue(plain);
    if (index < brassica::kBankBFirst)
        mCalc->applyParamA(static_cast<std::uint8_t>(index), value);
    else
        mCalc->applyParamB(static_cast<std::uint8_t>(index - brassica::kBankBFirst), value);
}

void CMEffect::processBlock(float** inputs, float** outputs, int frames)
{
    if (outputs == nullptr || outputs[0] == nullptr || outputs[1] == nullptr || frames < 0)
        return;
    if (inputs == nullptr || inputs[0] == nullptr || inputs[1] == nullptr) {
        std::fill(outputs[0], outputs[0] + frames, 0.0f);
        std::fill(outputs[1], outputs[1] + frames, 0.0f);
        return;
    }

    float meters[CEmuMasteringEffect::kMeterCount];
    float piece[CEmuMasteringEffect::kMeterCount];
    int done = 0;
    do {
        const int n = std::min(frames - done, mCapacity);
        float* in = mIn.get();
        for (int k = 0; k < n; ++k) {
            in[2 * k] = usableInput(inputs[0][done + k]);
            in[2 * k + 1] = usableInput(inputs[1][done + k]);
        }
        mCalc->process(in, mOut.get(), static_cast<std::uint32_t>(n), 2);
        const float* out = mOut.get();
        for (int k = 0; k < n; ++k) {
            outputs[0][done + k] = out[2 * k];
            outputs[1][done + k] = out[2 * k + 1];
        }
        if (done == 0) {
            mEmu->readMeters(CEmuMasteringEffect::kMeterCount, meters);
        } else {
            // A block run in pieces reads as one: the highest level, the latest gain reduction.
            mEmu->readMeters(CEmuMasteringEffect::kMeterCount, piece);
            for (int m = 0; m < 4; ++m)
                meters[m] = std::max(meters[m], piece[m]);
            for (int m = 4; m < CEmuMasteringEffect::kMeterCount; ++m)
                meters[m] = piece[m];
        }
        done += n;
    } while (done < frames);

    for (short m = 0; m < 4; ++m)
        effect->pushMeter(m, meters[m]);
    for (short m = 4; m < CEmuMasteringEffect::kMeterCount; ++m)
        effect->pushMeter(m, 1.0f - meters[m]);
}

void CMEffect::setSampleRate(double rate)
{
    // The rate becomes a whole number of samples per second in a 32-bit register.
    if (!(rate >= 1.0 && rate < 2147483647.0))
        return;
    mCalc->setSampleRate(static_cast<std::int32_t>(rate + 0.5));
}

void CMEffect::resume()
{
    if (mEmu)
        mEmu->restart();
}

void CMEffect::suspend()
{
    for (short m = 0; m < CEmuMasteringEffect::kMeterCount; ++m)
        effect->pushMeter(m, 0.0f);
}

void CMEffect::selectProgram(int program)
{
    mCalc->setEffectType(static_cast<std::uint8_t>(program));
    mCalc->initOnce();
}

void CMEffect::resizeBuffers(int frames)
{
    if (frames < 1)
        return;
    std::unique_ptr<float[]> in(new (std::nothrow) float[2 * static_cast<std::size_t>(frames)]);
    std::unique_ptr<float[]> out(new (std::nothrow) float[2 * static_cast<std::size_t>(frames)]);
    if (!in || !out)
        return;
    mIn = std::move(in);
    mOut = std::move(out);
    mCapacity = frames;
}

#include "CLarkspur.h"

#include "CEmuLark.h"
#include "CFxLark.h"
#include "LarkspurTables.h"
#include "framework/ZAudioEffect.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

bool isSwitchParam(unsigned index)
{
    switch (index) {
    case kPhaseInv:
    case kCmpOn:
    case kEnhOn:
    case kEqOn:
    case kDesOn:
    case kDesMon:
    case kGatOn:
    case kCmpAuto:
        return true;
    default:
        return false;
    }
}

// The calculator takes unsigned 16-bit values. A value outside that range (or no number at all) comes only from a
// host sending normalised values outside 0..1; holding it at the nearest end lets the calculator's own limits
// decide, where a wrap-around would turn a small negative value into the maximum.
std::uint16_t toBankValue(float plain)
{
    const double t = std::trunc(static_cast<double>(plain) + 0.5);
    if (!(t > 0.0)) {
        return 0;
    }
    return t >= 65535.0 ? std::uint16_t{65535} : static_cast<std::uint16_t>(t);
}

} // namespace

CLarkspur::CLarkspur(ZAudioEffect* owner) : ZPluginCore(owner)
{
    mProgram.reset(new (std::nothrow) CEmuLark());
    if (mProgram) {
        mCalculator.reset(new (std::nothrow) CFxLark(mProgram.get()));
    }
    if (mCalculator) {
        mCalculator->onCreate();
    }
    resizeBuffers(kDefaultCapacity);
    setSampleRate(44100.0);
}

CLarkspur::~CLarkspur()
{
    mProgram.reset();
    mCalculator.reset();
}

void CLarkspur::setParameter(int index, float plain)
{
    if (!mCalculator) {
        return;
    }
    const unsigned i = static_cast<unsigned>(index) & 0xFFFFu;
    std::uint16_t v;
    if (isSwitchParam(i)) {
        v = plain >= 0.5f ? 1 : 0;
    } else {
        v = toBankValue(plain);
    }
    if (i < static_cast<unsigned>(kLarkspurBankBFirst)) {
        mCalculator->applyParamA(static_cast<std::uint8_t>(i), v);
    } else if (i < static_cast<unsigned>(kLarkspurNumParams)) {
        mCalculator->applyParamB(static_cast<std::uint8_t>(i - kLarkspurBankBFirst), v);
    }
}

void CLarkspur::processBlock(float** inputs, float** outputs, int frames)
{
    // A negative length is taken as an empty block: nothing is written, and the meters still close the block.
    const int total = frames > 0 ? frames : 0;
    float* const out = outputs != nullptr ? outputs[0] : nullptr;
    const float* const in = inputs != nullptr ? inputs[0] : nullptr;
    if (total > 0 && out == nullptr) {
        return;
    }
    if (!mCalculator || (total > 0 && (in == nullptr || mCapacity <= 0))) {
        if (total > 0) {
            std::fill_n(out, total, 0.0f);
        }
        return;
    }

    if (total == 0) {
        mCalculator->process(nullptr, nullptr, 0, 1);
    }
    // The host may hand the same buffer as input and output: each piece is read completely before it is written.
    for (int done = 0; done < total;) {
        const int n = std::min(total - done, mCapacity);
        std::transform(in + done, in + done + n, mInput.get(), usableInput);
        mCalculator->process(mInput.get(), mOutput.get(), static_cast<std::uint32_t>(n), 1);
        for (int i = 0; i < n; ++i) {
            out[done + i] = mOutput[2 * static_cast<std::size_t>(i)];
        }
        done += n;
    }

    std::uint16_t count = 0;
    mProgram->getMeterCount(&count);
    float values[CEmuLark::kNumMeters] = {};
    count = std::min<std::uint16_t>(count, CEmuLark::kNumMeters);
    mProgram->readMeters(count, values);
    for (std::uint16_t i = 0; i < count; ++i) {
        effect->pushMeter(static_cast<short>(i), 1.0f - values[i]);
    }
}

void CLarkspur::setSampleRate(double rate)
{
    if (!mCalculator || !(rate >= 1.0 && rate < 2147483647.0)) {
        return;
    }
    mCalculator->setSampleRate(static_cast<std::int32_t>(rate + 0.5));
}

void CLarkspur::resume()
{
    if (mProgram)
        mProgram->restart();
}

void CLarkspur::suspend()
{
    for (short i = 0; i < CEmuLark::kNumMeters; ++i) {
        effect->pushMeter(i, 0.0f);
    }
}

void CLarkspur::selectProgram(int program)
{
    if (!mCalculator) {
        return;
    }
    mCalculator->setEffectType(static_cast<std::uint8_t>(program));
    mCalculator->initOnce();
    mCalculator->loadFixedRegs();
}

void CLarkspur::resizeBuffers(int frames)
{
    if (frames <= 0) {
        return;
    }
    std::unique_ptr<float[]> input(new (std::nothrow) float[static_cast<std::size_t>(frames)]());
    std::unique_ptr<float[]> output(new (std::nothrow) float[2 * static_cast<std::size_t>(frames)]());
    if (!input || !output) {
        return;
    }
    mInput = std::move(input);
    mOutput = std::move(output);
    mCapacity = frames;
}

#include "CButterworthFilter.h"

#include <algorithm>

#include <cmath>
#include <numbers>

CButterworthFilter::CButterworthFilter()
{
    setOrder(2);
}

void CButterworthFilter::setOrder(int order)
{
    // A non-positive order would leave a filter with nothing to run; treat it as the smallest useful one.
    if (order < 1)
        order = 1;
    mOrder = order;
    mEvenOrder = 2 * (order / 2);
    mOdd = order - mEvenOrder;
    const int sections = order / 2;
    mSectionCoefficients.assign(static_cast<size_t>(sections) * 5, 0.0);
    mSectionState.assign(static_cast<size_t>(sections) * 4, 0.0);
}

void CButterworthFilter::clearState()
{
    std::fill(mSectionState.begin(), mSectionState.end(), 0.0);
    mFirstI1 = 0.0;
    mFirstO1 = 0.0;
}

void CButterworthFilter::reset()
{
    for (double& c : mSectionCoefficients)
        c = 0.0;
    for (double& s : mSectionState)
        s = 0.0;
    mFirstB0 = mFirstB1 = mFirstF1 = 0.0;
    mFirstI1 = mFirstO1 = 0.0;
}

void CButterworthFilter::designHighPass(int order, double cornerHz, double sampleRateHz)
{
    design(true, order, cornerHz, sampleRateHz);
}

void CButterworthFilter::designLowPass(int order, double cornerHz, double sampleRateHz)
{
    design(false, order, cornerHz, sampleRateHz);
}

void CButterworthFilter::setHighPass2(double cornerHz, double sampleRateHz)
{
    if (mOrder != 2) {
        setOrder(2);
        reset();
    }
    designHighPass(2, cornerHz, sampleRateHz);
}

void CButterworthFilter::setLowPass2(double cornerHz, double sampleRateHz)
{
    if (mOrder != 2) {
        setOrder(2);
        reset();
    }
    designLowPass(2, cornerHz, sampleRateHz);
}

void CButterworthFilter::design(bool highPass, int order, double cornerHz, double sampleRateHz)
{
    if (order < 1)
        order = 1;
    if (mOrder != order) {
        setOrder(order);
        reset();
    }
    const double pi = std::numbers::pi;
    const double k = std::tan(pi * cornerHz / sampleRateHz);
    const double k2 = k * k;
    const int sections = order / 2;
    for (int s = 0; s < sections; ++s) {
        const double theta = (order + 1 + 2 * s) * pi / (2 * order);
        const double c = -2.0 * k * std::cos(theta);
        const double a = 1.0 / (1.0 + c + k2);
        double* co = &mSectionCoefficients[static_cast<size_t>(s) * 5];
        if (highPass) {
            co[0] = a;
            co[1] = -2.0 * a;
            co[2] = a;
        } else {
            co[0] = k2 * a;
            co[1] = 2.0 * k2 * a;
            co[2] = k2 * a;
        }
        co[3] = 2.0 * (1.0 - k2) * a;
        co[4] = -(1.0 - c + k2) * a;
    }
    if (mOdd) {
        const double d = 1.0 + k;
        if (highPass) {
            mFirstB0 = 1.0 / d;
            mFirstB1 = -1.0 / d;
        } else {
            mFirstB0 = k / d;
            mFirstB1 = k / d;
        }
        mFirstF1 = (1.0 - k) / d;
    }
}

CButterworthFilter::SectionCoefficients CButterworthFilter::getSectionCoefficients(int section) const
{
    if (section < 0 || section >= mEvenOrder / 2)
        return {0.0, 0.0, 0.0, 0.0, 0.0};
    const double* co = &mSectionCoefficients[static_cast<size_t>(section) * 5];
    return {co[0], co[1], co[2], co[3], co[4]};
}

#pragma once

#include <vector>

// A digital Butterworth high-pass or low-pass of any order, made by the bilinear transform as a cascade of
// second-order sections plus one first-order section when the order is odd. Runs on doubles, one sample at a time.
// A new filter is order 2 with all coefficients zero, so it outputs 0 until designed.
class CButterworthFilter
{
public:
    struct SectionCoefficients
    {
        double b0, b1, b2, f1,
            f2; // f1 and f2 already carry the inverted sign: y = b0 x + b1 i1 + b2 i2 + f1 o1 + f2 o2
    };
    struct FirstOrderCoefficients
    {
        double b0, b1, f1;
    };

    CButterworthFilter();

    // Frees and reallocates the sections (all zero). Allocates: not for the audio thread.
    void setOrder(int order);
    // Zeroes every coefficient and every state value.
    void reset();
    // Zeroes the signal state and keeps the design: the filter runs on as a new one designed alike. Allocates nothing.
    void clearState();
    // Redesign keeps the signal state unless the order changes (then it reallocates and resets).
    void designHighPass(int order, double cornerHz, double sampleRateHz);
    void designLowPass(int order, double cornerHz, double sampleRateHz);
    void setHighPass2(double cornerHz, double sampleRateHz);
    void setLowPass2(double cornerHz, double sampleRateHz);

    // Audio thread: allocates nothing. Inline: the detector runs six of these on every sample.
    double process(double x);

    int getOrder() const { return mOrder; }
    int getNumSections() const { return mEvenOrder / 2; }
    SectionCoefficients getSectionCoefficients(int section) const;
    FirstOrderCoefficients getFirstOrderCoefficients() const { return {mFirstB0, mFirstB1, mFirstF1}; }

private:
    void design(bool highPass, int order, double cornerHz, double sampleRateHz);

    std::vector<double> mSectionState;        // i1, i2, o1, o2 per section
    std::vector<double> mSectionCoefficients; // b0, b1, b2, f1, f2 per section
    double mFirstI1 = 0.0;
    double mFirstO1 = 0.0;
    double mFirstB0 = 0.0;
    double mFirstB1 = 0.0;
    double mFirstF1 = 0.0;
    int mEvenOrder = 0;
    int mOdd = 0;
    int mOrder = 0;
};

inline double CButterworthFilter::process(double x)
{
    // The detector's filters are one second-order section or one first-order section; those two run without the
    // loop, with the very operations of the general form below.
    if (mEvenOrder == 2 && mOdd == 0) {
        double* st = mSectionState.data();
        const double* co = mSectionCoefficients.data();
        const double y = co[0] * x + co[1] * st[0] + co[2] * st[1] + co[3] * st[2] + co[4] * st[3];
        st[1] = st[0];
        st[0] = x;
        st[3] = st[2];
        st[2] = y;
        return y;
    }
    if (mEvenOrder == 0 && mOdd != 0) {
        const double y = mFirstB0 * x + mFirstB1 * mFirstI1 + mFirstF1 * mFirstO1;
        mFirstI1 = x;
        mFirstO1 = y;
        return y;
    }
    const int sections = mEvenOrder / 2;
    double* st = mSectionState.data();
    const double* co = mSectionCoefficients.data();
    for (int s = 0; s < sections; ++s, st += 4, co += 5) {
        const double y = co[0] * x + co[1] * st[0] + co[2] * st[1] + co[3] * st[2] + co[4] * st[3];
        st[1] = st[0];
        st[0] = x;
        st[3] = st[2];
        st[2] = y;
        x = y;
    }
    if (mOdd) {
        const double y = mFirstB0 * x + mFirstB1 * mFirstI1 + mFirstF1 * mFirstO1;
        mFirstI1 = x;
        mFirstO1 = y;
        x = y;
    }
    return x;
}

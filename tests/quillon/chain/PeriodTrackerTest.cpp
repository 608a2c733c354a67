#include "PeriodTracker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Plays the crossing gate's side of the conversation: each cycle is one positive trigger that reports a rise and a
// fall length, followed by the falling phase (mark 0) and the rising phase (mark 1), rise + fall samples in all.
class GateFeeder
{
public:
    explicit GateFeeder(PeriodTracker& tracker) : mTracker(tracker) {}

    void sample(int rise, int fall, std::uint16_t mark, std::uint16_t silent = 0)
    {
        mCrossings = (mCrossings + mCrossingsPerSample) % 4096;
        mTracker.setInputs(rise, fall, mark, mCrossings, silent);
        mTracker.process();
    }
    // Rising phase before the first trigger, so that the first cycle's trigger counts.
    void lead(int samples = 10)
    {
        for (int s = 0; s < samples; ++s)
            sample(0, 0, 1);
    }
    void cycle(int rise, int fall)
    {
        for (int s = 0; s < rise + fall; ++s)
            sample(rise, fall, s < fall ? 0 : 1);
    }
    void setCrossingsPerSample(int n) { mCrossingsPerSample = n; }
    void setCrossings(int n) { mCrossings = n; }

    int q() const
    {
        int q = 0;
        double pitch = 0.0;
        std::uint16_t noisy = 0;
        mTracker.getResults(q, pitch, noisy);
        return q;
    }
    double pitch() const
    {
        int q = 0;
        double pitch = 0.0;
        std::uint16_t noisy = 0;
        mTracker.getResults(q, pitch, noisy);
        return pitch;
    }
    std::uint16_t noisy() const
    {
        int q = 0;
        double pitch = 0.0;
        std::uint16_t noisy = 0;
        mTracker.getResults(q, pitch, noisy);
        return noisy;
    }

private:
    PeriodTracker& mTracker;
    int mCrossings = 0;
    int mCrossingsPerSample = 0;
};

double centsOfPeriod(double rate, double period)
{
    return 1200.0 * std::log2(rate / (27.5 * period)) + 2100.0;
}

TEST(PeriodTracker, ConstantsFollowTheRate)
{
    struct Case
    {
        int rate;
        int minimumPeriod;
        int maximumPeriod;
        int countDelay;
        int lengthModulus;
    };
    const Case cases[] = {
        {44100, 44, 882, 264, 1024},  {48000, 48, 960, 288, 1024},    {88200, 88, 1764, 529, 2048},
        {96000, 96, 1920, 576, 2048}, {102375, 102, 2047, 614, 4096},
    };
    for (const Case& c : cases) {
        PeriodTracker tracker;
        tracker.setSampleRate(c.rate);
        EXPECT_EQ(tracker.getMinimumPeriod(), c.minimumPeriod) << c.rate;
        EXPECT_EQ(tracker.getMaximumPeriod(), c.maximumPeriod) << c.rate;
        EXPECT_EQ(tracker.getLengthModulus(), c.lengthModulus) << c.rate;
        EXPECT_GT(PeriodTracker::kInvalidPeriod, c.maximumPeriod) << c.rate;
    }
}

// A steady period is accepted once both alignments agree, and reported once the history holds a maximum period's
// worth of samples or five confirmations. 88.2 kHz behaves exactly as 44.1 kHz with every length doubled.
TEST(PeriodTracker, SteadyPeriodIsReported)
{
    struct Case
    {
        int rate;
        int rise;
        int fall;
        int firstReportedCycle; // 1-based
    };
    const Case cases[] = {
        {44100, 100, 100, 5}, {44100, 130, 70, 5},  {48000, 120, 80, 5},   {44100, 30, 22, 5},
        {88200, 200, 200, 5}, {96000, 800, 800, 3}, {96000, 1000, 900, 3}, {102375, 1000, 1000, 3},
    };
    for (const Case& c : cases) {
        PeriodTracker tracker;
        tracker.setSampleRate(c.rate);
        GateFeeder feed(tracker);
        feed.lead();
        const int period = c.rise + c.fall;
        for (int n = 1; n <= 12; ++n) {
            feed.cycle(c.rise, c.fall);
            if (n < c.firstReportedCycle) {
                EXPECT_EQ(feed.q(), -16) << c.rate << "/" << period << " cycle " << n;
                continue;
            }
            EXPECT_EQ(feed.q(), period * 16) << c.rate << "/" << period << " cycle " << n;
            EXPECT_NEAR(feed.pitch(), centsOfPeriod(c.rate, period), 1e-9) << c.rate << "/" << period;
            EXPECT_EQ(feed.noisy(), 0);
        }
    }
}

TEST(PeriodTracker, PitchOfTheWorkedPeriods)
{
    struct Case
    {
        int rate;
        int period;
        double cents;
    };
    const Case cases[] = {
        {44100, 200, 5703.93}, // 220.5 Hz
        {88200, 400, 5703.93}, // the same tone at twice the rate
        {48000, 200, 5850.64}, // 240 Hz
    };
    for (const Case& c : cases) {
        PeriodTracker tracker;
        tracker.setSampleRate(c.rate);
        GateFeeder feed(tracker);
        feed.lead();
        for (int n = 0; n < 8; ++n)
            feed.cycle(c.period / 2, c.period / 2);
        EXPECT_NEAR(feed.pitch(), c.cents, 0.005) << c.rate << "/" << c.period;
    }
}

// Periods outside 1..20 ms never enter the history.
TEST(PeriodTracker, OnlyPeriodsInRangeAreAccepted)
{
    struct Case
    {
        int rate;
        int period;
        bool accepted;
    };
    const Case cases[] = {
        {44100, 43, false},   {44100, 44, true},  {44100, 882, true},  {44100, 883, false},
        {96000, 95, false},   {96000, 96, true},  {96000, 1920, true}, {96000, 1921, false},
        {44100, 1000, false}, {48000, 960, true}, {48000, 961, false},
    };
    for (const Case& c : cases) {
        PeriodTracker tracker;
        tracker.setSampleRate(c.rate);
        GateFeeder feed(tracker);
        feed.lead();
        for (int n = 0; n < 10; ++n)
            feed.cycle(c.period - c.period / 2, c.period / 2);
        if (c.accepted) {
            EXPECT_EQ(tracker.getNewestPeriod(), c.period) << c.rate << "/" << c.period;
            EXPECT_EQ(feed.q(), c.period * 16) << c.rate << "/" << c.period;
        } else {
            EXPECT_EQ(tracker.getNewestPeriod(), PeriodTracker::kInvalidPeriod) << c.rate << "/" << c.period;
            EXPECT_EQ(feed.q(), -16) << c.rate << "/" << c.period;
        }
    }
}

// A clean jump from 200 to 150 samples while following does not restart the history: the reported period glides
// through the averages of the old and the new periods.
TEST(PeriodTracker, CleanJumpGlidesThroughTheHistory)
{
    PeriodTracker tracker;
    GateFeeder feed(tracker);
    feed.lead();
    for (int n = 0; n < 12; ++n)
        feed.cycle(100, 100);
    ASSERT_EQ(feed.q(), 3200);

    // The first 150 is no decision yet; then the averages of 150s over 200s, up to a maximum period's worth.
    const int expected[] = {3200, 3040, 2880, 2800, 2666, 2533, 2400, 2400, 2400};
    for (int q : expected) {
        feed.cycle(75, 75);
        EXPECT_EQ(feed.q(), q);
    }
    EXPECT_EQ(tracker.getNewestPeriod(), 150);
}

// Following a period of 400 into a voice that now triggers every 200 samples: the double reading is believed
// three times in a row, then the single period takes over.
TEST(PeriodTracker, OctaveLowReadingIsBelievedAtMostThreeTimes)
{
    PeriodTracker tracker;
    GateFeeder feed(tracker);
    feed.lead();
    for (int n = 0; n < 10; ++n)
        feed.cycle(300, 100);
    ASSERT_EQ(tracker.getNewestPeriod(), 400);

    const int expected[] = {400, 400, 400, 400, 200, 200, 200};
    for (int p : expected) {
        feed.cycle(100, 100);
        EXPECT_EQ(tracker.getNewestPeriod(), p);
    }
}

// More zero crossings within 6 ms than the minimum gap mark the signal noisy; up to the gap it is clean.
TEST(PeriodTracker, CrossingsWithinSixMillisecondsDecideNoise)
{
    struct Case
    {
        int rate;
        int crossings;
        std::uint16_t noisy;
    };
    const Case cases[] = {{44100, 30, 0}, {44100, 31, 1}, {96000, 65, 0}, {96000, 66, 1}};
    for (const Case& c : cases) {
        PeriodTracker tracker;
        tracker.setSampleRate(c.rate);
        GateFeeder feed(tracker);
        feed.lead(c.rate * 6 / 1000 + 1);
        // A trigger whose sample carries all the crossings: they all fall within the last 6 ms.
        feed.setCrossings(c.crossings);
        feed.sample(100, 100, 0);
        EXPECT_EQ(feed.noisy(), c.noisy) << c.rate << " Hz, " << c.crossings;
        EXPECT_EQ(feed.q(), -16);
    }
}

// In noise an established period survives as long as the triggers keep following it; without triggers that follow
// it the history is cut and the tracker reports noise and no period.
TEST(PeriodTracker, NoiseKeepsOnlyAFollowedPeriod)
{
    PeriodTracker tracker;
    GateFeeder feed(tracker);
    feed.lead();
    for (int n = 0; n < 12; ++n)
        feed.cycle(100, 100);
    ASSERT_EQ(feed.q(), 3200);

    feed.setCrossingsPerSample(1); // 264 crossings in 6 ms
    for (int n = 0; n < 6; ++n) {
        feed.cycle(100, 100);
        EXPECT_EQ(feed.q(), 3200) << "cycle " << n;
        EXPECT_EQ(feed.noisy(), 0) << "cycle " << n;
    }
    feed.cycle(37, 30);
    EXPECT_EQ(feed.q(), -16);
    EXPECT_EQ(feed.noisy(), 1);
    EXPECT_EQ(tracker.getNewestPeriod(), PeriodTracker::kInvalidPeriod);
}

// Silence cuts the history at the next evaluation.
TEST(PeriodTracker, SilenceEndsThePeriod)
{
    PeriodTracker tracker;
    GateFeeder feed(tracker);
    feed.lead();
    for (int n = 0; n < 12; ++n)
        feed.cycle(100, 100);
    ASSERT_EQ(feed.q(), 3200);
    for (int s = 0; s < 300; ++s)
        feed.sample(0, 0, 1, 1);
    EXPECT_EQ(feed.q(), -16);
    EXPECT_EQ(feed.noisy(), 0);
}

// Lengths enter the candidate rings reduced to the field width, each on its own: at 44.1 kHz a rise of 1124 counts
// as 100, at 96 kHz (field width 2048) it stays 1124.
TEST(PeriodTracker, LongLengthsAreReducedToTheFieldWidth)
{
    struct Case
    {
        int rate;
        int rise;
        int fall;
        int accepted;
    };
    const Case cases[] = {
        {44100, 1124, 100, 200},  {44100, 100, 1124, 200}, {44100, 2148, 1124, 200},
        {96000, 1124, 100, 1224}, {96000, 2148, 100, 200},
    };
    for (const Case& c : cases) {
        PeriodTracker tracker;
        tracker.setSampleRate(c.rate);
        GateFeeder feed(tracker);
        feed.lead();
        for (int n = 0; n < 10; ++n)
            feed.cycle(c.rise, c.fall);
        EXPECT_EQ(tracker.getNewestPeriod(), c.accepted) << c.rate << ": " << c.rise << "/" << c.fall;
    }
}

} // namespace

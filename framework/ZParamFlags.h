// One flag per parameter, for what the editor or the host is still to hear of.
#pragma once

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>

// One flag per parameter, raised from any thread and taken by one reader at a time: which parameters the editor or
// the host is still to hear of.
class ZParamFlags
{
public:
    explicit ZParamFlags(int count)
        : words((std::max(count, 0) + 63) / 64), bits(std::make_unique<std::atomic<std::uint64_t>[]>(words))
    {
    }
    // Any thread; an index outside 0..count - 1 is the caller's to refuse.
    void raise(int index)
    {
        bits[static_cast<std::size_t>(index) / 64].fetch_or(1ull << (index % 64), std::memory_order_acq_rel);
    }
    bool any() const
    {
        for (int w = 0; w < words; ++w)
            if (bits[static_cast<std::size_t>(w)].load(std::memory_order_acquire) != 0)
                return true;
        return false;
    }
    // Clears the flags and calls each(index) for every one that was raised, in index order.
    template <class F> void take(F&& each)
    {
        for (int w = 0; w < words; ++w) {
            std::uint64_t b = bits[static_cast<std::size_t>(w)].exchange(0, std::memory_order_acq_rel);
            while (b != 0) {
                const int index = w * 64 + std::countr_zero(b);
                b &= b - 1;
                each(index);
            }
        }
    }

private:
    int words;
    std::unique_ptr<std::atomic<std::uint64_t>[]> bits;
};

// A host whose process is short of memory: the mastering plug-in's delay memory cannot be had. The entry point must
// hand the host no effect rather than crash, and the half-built plug-in must give back everything it took (the
// sanitizer build reports any leak). This program replaces the global allocator, so it stands alone.
#include "MEffectPlugin.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

namespace {

bool gRefuseLargeBlocks = false;
constexpr std::size_t kLargeBlock = 256 * 1024;

} // namespace

void* operator new(std::size_t n)
{
    if (gRefuseLargeBlocks && n >= kLargeBlock)
        throw std::bad_alloc();
    if (void* p = std::malloc(n != 0 ? n : 1))
        return p;
    throw std::bad_alloc();
}

// The array forms too: a sanitizer's allocator would otherwise serve them past the refusal.
void* operator new[](std::size_t n)
{
    return operator new(n);
}

// This allocator's new is malloc, so its delete is free; GCC does not see through the replacement and would warn.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept
{
    std::free(p);
}
#pragma GCC diagnostic pop

void operator delete(void* p, std::size_t) noexcept
{
    operator delete(p);
}

void operator delete[](void* p) noexcept
{
    operator delete(p);
}

void operator delete[](void* p, std::size_t) noexcept
{
    operator delete(p);
}

namespace {

VstIntPtr host(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float)
{
    return opcode == audioMasterVersion ? 2400 : 0;
}

AudioEffect* create(audioMasterCallback h)
{
    return new MEffectPlugin(h);
}

TEST(AllocationFailure, NoDelayMemoryMeansNoEffectForTheHost)
{
    gRefuseLargeBlocks = true;
    AEffect* refused = corvan::vst2::pluginMain(&host, &create);
    gRefuseLargeBlocks = false;
    EXPECT_EQ(refused, nullptr);

    // With memory again, the same entry works and the effect closes cleanly.
    AEffect* e = corvan::vst2::pluginMain(&host, &create);
    ASSERT_NE(e, nullptr);
    e->dispatcher(e, effClose, 0, 0, nullptr, 0.0f);
}

} // namespace

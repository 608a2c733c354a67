// libFuzzer entry: the scene reader and the decoder on arbitrary bytes. Built only with clang.
#include "LzhDecoder.h"
#include "SceneMgr.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CSceneMgr mgr;
    const int rc = mgr.loadSceneData(data, size);
    if (rc != kFileOk && rc != kFileNoMemory && rc != kFileReadFailed) {
        __builtin_trap();
    }
    for (int n = 0; n < mgr.getSceneCount(); ++n) {
        char name[17];
        mgr.getSceneName(n, name);
        (void)mgr.getSceneValue(n, 23, 27);
    }

    // The same bytes as a compressed stream, with exactly the room it announces (bounded like a scene).
    if (size >= 4) {
        const std::uint32_t announced = static_cast<std::uint32_t>(data[0]) << 24 |
                                        static_cast<std::uint32_t>(data[1]) << 16 |
                                        static_cast<std::uint32_t>(data[2]) << 8 | data[3];
        if (announced <= kMaxDecodedSceneSize) {
            std::vector<std::uint8_t> out(announced);
            const std::int64_t got = lzhDecode(data, size, out.data(), out.size());
            if (got != announced && got != kLzhCorrupt) {
                __builtin_trap();
            }
        }
    }
    return 0;
}

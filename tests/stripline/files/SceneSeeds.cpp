// Writes the fuzzer's starting corpus: hand-built scene files and streams made by the test-side writer.
#include "SceneFixture.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Returns false when opening, writing or closing fails. fclose is called even after a short write,
// so the file is closed either way.
bool writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) {
        return false;
    }
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s corpus-folder\n", argv[0]);
        // A wrong argument count exits with 2, apart from the 1 of a failed write.
        return 2;
    }
    const std::string dir = argv[1];
    std::error_code error;
    // The error is ignored here; a folder that could not be made shows as failed writes below.
    std::filesystem::create_directories(dir, error);
    scenetest::StoredScene a;
    a.setName("Seed");
    for (int c = 0; c < 24; ++c) {
        for (int item = 0; item < 28; ++item) {
            a.set(c, item, c + item);
        }
    }
    // The smallest scene chunk: zero name and fields, with D = 0x0FAE = 4014 in bytes 22 and 23.
    std::vector<std::uint8_t> smallest(24, 0);
    smallest[22] = 0x0F;
    smallest[23] = 0xAE;
    lzhtest::Block matches;
    for (int s : {int{'a'}, int{'b'}, int{'x'}, int{' '}, 256, 257, 262, 508}) {
        matches.cLen[static_cast<std::size_t>(s)] = 3;
    }
    matches.pLen = {3, 3, 3, 3, 3, 4, 4, 4, 4, 4, 4};
    matches.tokens = {lzhtest::lit('a'), lzhtest::match(255, 700), lzhtest::lit('b'), lzhtest::match(9, 2)};

    // Each write is tried even after an earlier one fails, since the result is joined after the
    // call.
    bool ok = writeFile(dir + "/two-scenes", scenetest::buildSceneFile({a, a}).bytes);
    ok = writeFile(dir + "/smallest", scenetest::buildSceneFile({smallest}).bytes) && ok;
    ok = writeFile(dir + "/stream-stored", lzhtest::stored({'s', 't', 'o', 'r', 'e', 'd'})) && ok;
    ok = writeFile(dir + "/stream-matches", lzhtest::stream(267, {matches})) && ok;
    // 1 when any seed could not be written.
    return ok ? 0 : 1;
}

// Portage.so shows a setup program its six functions and nothing else.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

namespace {

TEST(PortageLibrary, ExportsExactlyTheSixFunctions)
{
    const std::string command = std::string("nm -D --defined-only ") + PORTAGE_LIBRARY;
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::set<std::string> symbols;
    char line[512];
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        char address[64];
        char type[8];
        char name[400];
        if (std::sscanf(line, "%63s %7s %399s", address, type, name) == 3)
            symbols.insert(std::string(type) + " " + name);
    }
    ASSERT_EQ(::pclose(pipe), 0);
    EXPECT_EQ(symbols, (std::set<std::string>{"T CloseMessageDialog", "T DoModalInfo", "T DoModalSelect",
                                              "T DoModalSend", "T GetInstFlag", "T ShowMessageDialog"}));
}

} // namespace

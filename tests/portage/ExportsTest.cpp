// Portage.so shows a setup program its six functions and nothing else.
#include "support/Command.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <sstream>
#include <string>

namespace {

// Lists the library's dynamic symbol table with nm and compares every defined symbol, type letter
// included, against the six entry points, so an extra export fails as surely as a missing one.
TEST(PortageLibrary, ExportsExactlyTheSixFunctions)
{
    int status = -1;
    const std::string listing =
        corvan::test::run(corvan::test::quoted({"nm", "-D", "--defined-only", PORTAGE_LIBRARY}), &status);
    // A nonzero status means nm could not read the library; the listing is printed to show why.
    ASSERT_EQ(status, 0) << listing;
    std::set<std::string> symbols;
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);) {
        char address[64];
        char type[8];
        char name[400];
        // Only lines with an address, a type and a name are counted, and the field widths keep
        // sscanf inside the three buffers.
        if (std::sscanf(line.c_str(), "%63s %7s %399s", address, type, name) == 3)
            symbols.insert(std::string(type) + " " + name);
    }
    // "T" is nm's letter for a global symbol in the text section, so each of the six must be a
    // defined function.
    EXPECT_EQ(symbols, (std::set<std::string>{"T CloseMessageDialog", "T DoModalInfo", "T DoModalSelect",
                                              "T DoModalSend", "T GetInstFlag", "T ShowMessageDialog"}));
}

} // namespace

#include "support/Command.h"

#include <sys/wait.h>

#include <array>
#include <cstdio>

namespace corvan::test {

// Built by appending: GCC 12 warns wrongly on the concatenation of a quote and a string.
std::string quoted(const std::vector<std::string>& words)
{
    std::string line;
    for (const std::string& word : words) {
        if (!line.empty())
            line.push_back(' ');
        line.push_back('\'');
        for (char c : word) {
            if (c == '\'')
                line.append("'\\''");
            else
                line.push_back(c);
        }
        line.push_back('\'');
    }
    return line;
}

std::string run(const std::string& commandLine, int* status)
{
    std::string out;
    // Grouped, so that the error output of every command of a list or pipeline comes along.
    FILE* pipe = ::popen(("{ " + commandLine + "\n} 2>&1").c_str(), "r");
    if (pipe == nullptr) {
        *status = -1;
        return out;
    }
    std::array<char, 4096> buffer;
    std::size_t got = 0;
    while ((got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        out.append(buffer.data(), got);
    const int rc = ::pclose(pipe);
    *status = rc != -1 && WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    return out;
}

} // namespace corvan::test

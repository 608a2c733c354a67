/*
 * Makes a uniquely named folder in the system temporary folder and removes it, with everything in
 * it, when the object is destroyed.
 */
#include "support/ScratchDir.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <system_error>

namespace corvan::test {

ScratchDir::ScratchDir(std::string_view label)
{
    std::string name = "corvan-" + std::to_string(::getpid()) + "-";
    for (char c : label)
        name.push_back(c == '/' || c == ' ' ? '-' : c);
    std::string pattern = (std::filesystem::temp_directory_path() / (name + "-XXXXXX")).string();
    // mkdtemp fills in the XXXXXX ending in place; on failure the constructor throws with errno.
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::system_error(errno, std::generic_category(), "cannot make " + pattern);
    mPath = pattern;
}

ScratchDir::~ScratchDir()
{
    std::error_code ec;
    // Errors are dropped, so the destructor never throws.
    std::filesystem::remove_all(mPath, ec);
}

} // namespace corvan::test

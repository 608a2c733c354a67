/*
 * Finds test folders through environment variables. An unset or empty variable falls back to the
 * current folder ".", and env turns an unset variable into an empty string.
 */
#include "support/Paths.h"

#include <cstdlib>

namespace corvan::test {

std::string env(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

std::string pluginDir()
{
    const std::string dir = env("CORVAN_PLUGIN_DIR");
    return dir.empty() ? "." : dir;
}

std::string pluginPath(const std::string& name)
{
    return pluginDir() + "/" + name + ".so";
}

std::string binaryDir()
{
    const std::string dir = env("CORVAN_BINARY_DIR");
    return dir.empty() ? "." : dir;
}

} // namespace corvan::test

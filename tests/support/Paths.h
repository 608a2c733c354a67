// Where the build put what a test runs. CTest sets CORVAN_PLUGIN_DIR and CORVAN_BINARY_DIR for every test; a
// program started by hand falls back to the current folder.
#pragma once

#include <string>

namespace corvan::test {

// The value of an environment variable; empty when it is not set.
std::string env(const char* name);

// The folder of the built plug-in libraries (CORVAN_PLUGIN_DIR).
std::string pluginDir();

// A library of that folder by its name without ".so": pluginPath("Quillon").
std::string pluginPath(const std::string& name);

// The build folder (CORVAN_BINARY_DIR): the programs are under bin/, the test plug-ins under test-plugins/.
std::string binaryDir();

} // namespace corvan::test

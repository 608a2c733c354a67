// Running the built programs from a test as a person does, through a shell.
#pragma once

#include <string>
#include <vector>

namespace corvan::test {

// The words as one shell command line, each word quoted, so that spaces and shell characters in paths stay words.
std::string quoted(const std::vector<std::string>& words);

// Runs a command line in a shell and returns its standard output and error together. `status` gets the exit
// status, or -1 when the shell could not start or the command did not exit (a signal).
std::string run(const std::string& commandLine, int* status);

} // namespace corvan::test

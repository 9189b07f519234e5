#pragma once

#include <string>
#include <vector>

namespace tarvolin {

// Sets up a command-line program's process. On Linux a file-size limit then makes a write fail
// with EFBIG, reported like any write error, instead of ending the program silently. On Windows
// standard output and error pass bytes unchanged (no "\r\n" for "\n", so files and pipes get what
// Linux gives) and a console shows them as UTF-8.
void PrepareToolProcess();

// The program's arguments, without its name, in UTF-8. On Windows they are read from the wide
// command line, as argv holds them in the ANSI code page, which cannot hold every file name.
std::vector<std::string> ToolArguments(int argc, char** argv);

} // namespace tarvolin

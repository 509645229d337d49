#pragma once
// `dustline save ...`: inspect and repair save files.
//
//   dustline save dump FILE               prints the PlayerSave in FILE as JSON
//   dustline save write IN.json OUT.dat   writes a save file from such JSON

#include <iosfwd>
#include <string>
#include <vector>

// `args` are the words after "save". Returns the exit code: 0 done, 1 a file could not be
// read, decoded or written, 2 a wrong command line.
int RunSaveTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

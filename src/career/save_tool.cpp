/*
 * Converts a save stream to indented JSON on `out`, or such JSON back to a save file, as the first
 * word of `args` says. Each command reads its whole input and converts it before producing any
 * output, so a refused input leaves the target file untouched. Failures go to `err` with the name
 * of the file concerned.
 */
#include "career/save_tool.h"

#include <fstream>
#include <iostream>
#include <sstream>

#include "career/save_file.h"
#include "platform/core/settings.h"

namespace {

bool ReadAll(const std::string& path, std::string& data, std::ostream& err) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        err << "dustline save: cannot open " << path << "\n";
        return false;
    }
    std::ostringstream ss;
    // An empty file sets the failbit of `ss` only, which is not tested, so it counts as read and
    // gives empty data.
    ss << in.rdbuf();
    if (in.bad()) {
        err << "dustline save: cannot read " << path << "\n";
        return false;
    }
    data = ss.str();
    return true;
}

}  // namespace

int RunSaveTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.size() == 2 && args[0] == "dump") {
        std::string bytes;
        if (!ReadAll(args[1], bytes, err)) return 1;
        try {
            out << savefile::DecodeToJson(bytes).dump(2) << "\n";
        } catch (const savefile::SaveError& e) {
            err << "dustline save: " << args[1] << ": " << e.what() << "\n";
            return 1;
        }
        return 0;
    }
    if (args.size() == 3 && args[0] == "write") {
        std::string text;
        if (!ReadAll(args[1], text, err)) return 1;
        std::string bytes;
        // Parsing and encoding fail with unrelated exception types, which tells broken JSON apart
        // from sound JSON that does not describe a save.
        try {
            bytes = savefile::EncodeFromJson(nlohmann::ordered_json::parse(text));
        } catch (const nlohmann::json::exception& e) {
            err << "dustline save: " << args[1] << " is not valid JSON: " << e.what() << "\n";
            return 1;
        } catch (const savefile::SaveError& e) {
            err << "dustline save: " << args[1] << ": " << e.what() << "\n";
            return 1;
        }
        if (!engine::WriteFileAtomically(args[2], bytes)) {
            err << "dustline save: cannot write " << args[2] << "\n";
            return 1;
        }
        return 0;
    }
    err << "usage: dustline save dump FILE\n"
           "       dustline save write IN.json OUT.dat\n";
    return 2;
}

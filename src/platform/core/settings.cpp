/*
 * Holds typed settings in memory and mirrors them to a JSON file. The constructor parses the file
 * into a local map and adopts it only when every entry is good; otherwise the file is moved aside
 * and the store starts empty. The getters work on the map alone, and changed values reach the disk
 * only when Save turns the whole map into text and passes it to WriteFileAtomically.
 */
#include "platform/core/settings.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/core/log.h"

namespace engine {

namespace {
constexpr int kFormatVersion = 1;

// Moves a damaged file aside under a name that is not taken yet, so nothing is lost.
void KeepAside(const std::filesystem::path& file) {
    std::error_code ec;
    for (int n = 1; n < 1000; ++n) {
        std::filesystem::path aside = file;
        aside += ".damaged-" + std::to_string(n);
        // On POSIX, rename replaces an existing target, so a taken name must be skipped: with
        // ".damaged-1" present the file becomes ".damaged-2".
        if (std::filesystem::exists(aside, ec)) continue;
        std::filesystem::rename(file, aside, ec);
        if (ec)
            Log::Warning("Could not move the damaged file ", file.string(), " aside: ", ec.message());
        else
            Log::Warning("The damaged file was kept as ", aside.string());
        return;
    }
}
}  // namespace

bool WriteFileAtomically(const std::filesystem::path& path, const std::string& data) {
    std::filesystem::path tmp = path;
    // A rename is atomic only within one file system, hence a sibling name and not a system temp
    // folder.
    tmp += ".tmp";
    FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f) {
        Log::Error("Cannot write ", tmp.string());
        return false;
    }
    bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
    // The call stands before "&& ok" so that it runs even after an earlier failure; fclose below
    // must run in any case to release the handle.
    ok = std::fflush(f) == 0 && ok;
    // fflush only hands the bytes to the kernel; without fsync a crash could leave the renamed
    // file empty.
    ok = ::fsync(fileno(f)) == 0 && ok;
    ok = std::fclose(f) == 0 && ok;
    if (!ok) {
        Log::Error("Writing ", tmp.string(), " failed");
        std::remove(tmp.c_str());
        return false;
    }
    std::error_code ec;
    std::filesystem::rename(tmp, path, ec);
    if (ec) {
        Log::Error("Cannot replace ", path.string(), ": ", ec.message());
        std::remove(tmp.c_str());
        return false;
    }
    return true;
}

SettingsStore::SettingsStore(std::filesystem::path file) : file_(std::move(file)) {
    std::error_code ec;
    if (!std::filesystem::exists(file_, ec)) return;
    std::ifstream in(file_, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    try {
        auto j = nlohmann::json::parse(ss.str());
        if (!j.is_object() || !j.contains("values") || !j["values"].is_object())
            throw std::runtime_error("no \"values\" object");
        std::map<std::string, Value> read;
        for (auto& [k, v] : j["values"].items()) {
            if (!v.is_object() || !v.contains("type") || !v.contains("value"))
                throw std::runtime_error("entry \"" + k + "\" has no type or value");
            // get throws when the JSON type does not fit, for example a number as "type"; the
            // catch below then handles it as damage.
            std::string t = v["type"].get<std::string>();
            if (t == "string")
                read[k] = v["value"].get<std::string>();
            else if (t == "int")
                read[k] = v["value"].get<int>();
            else if (t == "float")
                read[k] = v["value"].get<float>();
            else
                throw std::runtime_error("entry \"" + k + "\" has unknown type \"" + t + "\"");
        }
        values_ = std::move(read);
    } catch (const std::exception& e) {
        Log::Warning("The settings file ", file_.string(), " is damaged (", e.what(), "); starting with empty settings");
        KeepAside(file_);
        values_.clear();
    }
}

std::string SettingsStore::GetString(const std::string& key, const std::string& def) const {
    auto it = values_.find(key);
    if (it == values_.end()) return def;
    if (auto* s = std::get_if<std::string>(&it->second)) return *s;
    return def;
}

int SettingsStore::GetInt(const std::string& key, int def) const {
    auto it = values_.find(key);
    if (it == values_.end()) return def;
    if (auto* i = std::get_if<int>(&it->second)) return *i;
    return def;
}

float SettingsStore::GetFloat(const std::string& key, float def) const {
    auto it = values_.find(key);
    if (it == values_.end()) return def;
    // Nothing is converted: after SetInt("x", 5), GetFloat("x", 1.0f) gives 1.0f and not 5.0f.
    if (auto* f = std::get_if<float>(&it->second)) return *f;
    return def;
}

bool SettingsStore::Save() {
    // A default json is null, so without this an empty store would be rejected on loading for
    // having no "values" object.
    nlohmann::json vals = nlohmann::json::object();
    for (auto& [k, v] : values_) {
        // The type tag lets the constructor restore the same variant alternative. The final else
        // assumes float is the one left, so a new alternative in Value needs a branch here and in
        // the constructor.
        if (auto* s = std::get_if<std::string>(&v))
            vals[k] = {{"type", "string"}, {"value", *s}};
        else if (auto* i = std::get_if<int>(&v))
            vals[k] = {{"type", "int"}, {"value", *i}};
        else
            vals[k] = {{"type", "float"}, {"value", std::get<float>(v)}};
    }
    nlohmann::json j = {{"version", kFormatVersion}, {"values", vals}};
    // Invalid UTF-8 in a player's text must not stop the whole store from saving.
    std::string text = j.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
    if (!WriteFileAtomically(file_, text + "\n")) return false;
    dirty_ = false;
    return true;
}

}  // namespace engine

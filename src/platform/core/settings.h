#pragma once
// The settings store: a small persistent key-value store of strings, integers and floats.
// Saved on request and on orderly quit, always atomically (temporary file, flush, rename).

#include <filesystem>
#include <map>
#include <string>
#include <variant>

namespace engine {

class SettingsStore {
public:
    using Value = std::variant<std::string, int, float>;

    // Reads `file` if it exists. A damaged file is logged as a warning, moved aside as
    // `file` + ".damaged-N", and the store starts empty.
    explicit SettingsStore(std::filesystem::path file);

    bool HasKey(const std::string& key) const { return values_.count(key) != 0; }
    // A typed get of a missing key, or of a key stored with another type, gives `def`.
    std::string GetString(const std::string& key, const std::string& def = "") const;
    int GetInt(const std::string& key, int def = 0) const;
    float GetFloat(const std::string& key, float def = 0.0f) const;
    void SetString(const std::string& key, const std::string& v) { values_[key] = v; dirty_ = true; }
    void SetInt(const std::string& key, int v) { values_[key] = v; dirty_ = true; }
    void SetFloat(const std::string& key, float v) { values_[key] = v; dirty_ = true; }
    void DeleteKey(const std::string& key) { dirty_ |= values_.erase(key) != 0; }
    void DeleteAll() { values_.clear(); dirty_ = true; }
    // Writes the store; false (and a logged error) if the file cannot be written.
    bool Save();
    const std::filesystem::path& file() const { return file_; }
    const std::map<std::string, Value>& values() const { return values_; }

private:
    std::filesystem::path file_;
    std::map<std::string, Value> values_;
    bool dirty_ = false;
};

// Writes `data` to `path` through a temporary file in the same folder, flushed to disk
// and renamed over the target, so that a crash leaves either the old or the new file.
bool WriteFileAtomically(const std::filesystem::path& path, const std::string& data);

}  // namespace engine

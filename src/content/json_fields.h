#pragma once
// Reading asset JSON with messages that name the file and the field: every accessor
// throws AssetError with the dotted path of the field that is missing or wrong.

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "content/track.h"
#include "platform/core/math.h"

namespace content::detail {

class Fields {
public:
    Fields(const nlohmann::json& j, std::string file, std::string path = "")
        : j_(&j), file_(std::move(file)), path_(std::move(path)) {}

    bool Has(const char* key) const { return j_->is_object() && j_->contains(key); }
    std::string FieldPath(const std::string& key) const { return path_.empty() ? key : path_ + "." + key; }

    float Number(const char* key, std::optional<float> def, float min, float max) const;
    int Int(const char* key, std::optional<int> def, int min, int max) const;
    bool Bool(const char* key, std::optional<bool> def) const;
    std::string String(const char* key, std::optional<std::string> def) const;
    // [r, g, b] or [r, g, b, a], components 0..1.
    engine::Color ColorValue(const char* key, std::optional<engine::Color> def) const;
    engine::Vector3 Vec3(const char* key, std::optional<engine::Vector3> def) const;
    Fields Object(const char* key, bool required) const;
    std::vector<Fields> Array(const char* key, size_t minCount, bool required) const;
    std::vector<float> Numbers(const char* key, size_t minCount, size_t maxCount, float min, float max) const;

    // This value itself as a list of numbers (for points written as [x, z, h]).
    std::vector<float> AsNumbers(size_t minCount, size_t maxCount) const;
    [[noreturn]] void Fail(const std::string& key, const std::string& problem) const;
    const std::string& file() const { return file_; }
    const std::string& path() const { return path_; }
    const nlohmann::json& json() const { return *j_; }

private:
    const nlohmann::json* Get(const char* key, bool required) const;
    const nlohmann::json* j_;
    std::string file_, path_;
};

// Parses a file into JSON; throws AssetError (field "(file)") when missing or not JSON.
nlohmann::json ReadJsonFile(const std::string& path);

}  // namespace content::detail

/*
 * Turns parsed JSON into checked values, so that a bad asset stops with an error naming its file
 * and field. A Fields object is a view: a pointer to one JSON value plus the file name and the
 * dotted path that led to it. The typed readers fetch a value through Get, test its type and
 * range, and report through Fail, while Object and Array hand out further views with a longer
 * path. Views own no JSON, so the document they point into must outlive them.
 */
#include "content/json_fields.h"

#include <cmath>
#include <fstream>
#include <sstream>

namespace content {

AssetError::AssetError(const std::string& file, const std::string& field, const std::string& problem)
    : std::runtime_error(file + ": field '" + field + "': " + problem), file_(file), field_(field) {}

namespace detail {

namespace {
// Stream formatting keeps messages short: 0.5 prints as 0.5, where std::to_string would give
// 0.500000.
std::string Describe(float v) {
    std::ostringstream s;
    s << v;
    return s.str();
}
}  // namespace

// Returns null only when an optional key is absent. A key that is present with a JSON null is
// returned like any other value, and the caller's type test then rejects it. The object test comes
// first because find on a list or number would just report nothing found, and the defaults would
// hide the mistake.
const nlohmann::json* Fields::Get(const char* key, bool required) const {
    if (!j_->is_object()) throw AssetError(file_, path_.empty() ? "(top level)" : path_, "expected an object");
    auto it = j_->find(key);
    if (it == j_->end()) {
        if (required) Fail(key, "missing");
        return nullptr;
    }
    return &*it;
}

void Fields::Fail(const std::string& key, const std::string& problem) const {
    throw AssetError(file_, FieldPath(key), problem);
}

float Fields::Number(const char* key, std::optional<float> def, float min, float max) const {
    const auto* v = Get(key, !def.has_value());
    // Get was told the key is required unless def has a value, so a null result means that def can
    // be read.
    if (!v) return *def;
    if (!v->is_number()) Fail(key, "expected a number");
    float f = v->get<float>();
    // A NaN would pass both comparisons, so finiteness has its own test.
    if (!std::isfinite(f) || f < min || f > max)
        Fail(key, Describe(f) + " is outside " + Describe(min) + ".." + Describe(max));
    return f;
}

int Fields::Int(const char* key, std::optional<int> def, int min, int max) const {
    const auto* v = Get(key, !def.has_value());
    if (!v) return *def;
    // The test is on how the number was parsed, so 3.0 is rejected here although its value is
    // whole.
    if (!v->is_number_integer()) Fail(key, "expected a whole number");
    // Read wide and narrowed only after the range test: 5000000000 is reported as outside the
    // range instead of wrapping to some other int.
    long long i = v->get<long long>();
    if (i < min || i > max) Fail(key, std::to_string(i) + " is outside " + std::to_string(min) + ".." + std::to_string(max));
    return static_cast<int>(i);
}

bool Fields::Bool(const char* key, std::optional<bool> def) const {
    const auto* v = Get(key, !def.has_value());
    if (!v) return *def;
    if (!v->is_boolean()) Fail(key, "expected true or false");
    return v->get<bool>();
}

std::string Fields::String(const char* key, std::optional<std::string> def) const {
    const auto* v = Get(key, !def.has_value());
    if (!v) return *def;
    if (!v->is_string()) Fail(key, "expected a text");
    auto s = v->get<std::string>();
    // The default replaces an absent key only; an empty text in the file is an error even when
    // there is a default.
    if (s.empty()) Fail(key, "is empty");
    return s;
}

engine::Color Fields::ColorValue(const char* key, std::optional<engine::Color> def) const {
    const auto* v = Get(key, !def.has_value());
    if (!v) return *def;
    // Wrapping the value under its own path lets AsNumbers report errors against this field.
    Fields f(*v, file_, FieldPath(key));
    auto n = f.AsNumbers(3, 4);
    for (float c : n)
        if (c < 0 || c > 1) Fail(key, "colour components must lie in 0..1");
    return {n[0], n[1], n[2], n.size() > 3 ? n[3] : 1.0f};
}

engine::Vector3 Fields::Vec3(const char* key, std::optional<engine::Vector3> def) const {
    const auto* v = Get(key, !def.has_value());
    if (!v) return *def;
    auto n = Fields(*v, file_, FieldPath(key)).AsNumbers(3, 3);
    return {n[0], n[1], n[2]};
}

Fields Fields::Object(const char* key, bool required) const {
    // Static because the returned view keeps a pointer to it. An absent optional object thus reads
    // as an empty one: defaults apply, and a required key inside still fails with its full path.
    static const nlohmann::json kEmpty = nlohmann::json::object();
    const auto* v = Get(key, required);
    if (!v) return Fields(kEmpty, file_, FieldPath(key));
    if (!v->is_object()) Fail(key, "expected an object");
    return Fields(*v, file_, FieldPath(key));
}

std::vector<Fields> Fields::Array(const char* key, size_t minCount, bool required) const {
    const auto* v = Get(key, required);
    std::vector<Fields> out;
    if (!v) return out;
    if (!v->is_array()) Fail(key, "expected a list");
    if (v->size() < minCount) Fail(key, "needs at least " + std::to_string(minCount) + " entries");
    // The index becomes part of the path, so a bad x in the third entry of points is reported as
    // points[2].x.
    for (size_t i = 0; i < v->size(); ++i) out.emplace_back((*v)[i], file_, FieldPath(key) + "[" + std::to_string(i) + "]");
    return out;
}

std::vector<float> Fields::Numbers(const char* key, size_t minCount, size_t maxCount, float min, float max) const {
    const auto* v = Get(key, true);
    auto n = Fields(*v, file_, FieldPath(key)).AsNumbers(minCount, maxCount);
    for (float f : n)
        if (f < min || f > max) Fail(key, Describe(f) + " is outside " + Describe(min) + ".." + Describe(max));
    return n;
}

std::vector<float> Fields::AsNumbers(size_t minCount, size_t maxCount) const {
    // Fail would append a key to the path, but here the value itself is at fault, so the path is
    // used as it is.
    auto fail = [&](const std::string& p) { throw AssetError(file_, path_, p); };
    if (!j_->is_array()) fail("expected a list of numbers");
    if (j_->size() < minCount || j_->size() > maxCount)
        fail(minCount == maxCount ? "expected " + std::to_string(minCount) + " numbers"
                                  : "expected " + std::to_string(minCount) + " to " + std::to_string(maxCount) + " numbers");
    std::vector<float> out;
    for (auto& e : *j_) {
        if (!e.is_number()) fail("expected a list of numbers");
        float f = e.get<float>();
        if (!std::isfinite(f)) fail("numbers must be finite");
        out.push_back(f);
    }
    return out;
}

nlohmann::json ReadJsonFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw AssetError(path, "(file)", "cannot be opened");
    std::stringstream ss;
    ss << in.rdbuf();
    try {
        return nlohmann::json::parse(ss.str());
    } catch (const nlohmann::json::parse_error& e) {
        // Rethrown as AssetError so that callers handle unreadable and malformed files alike; the
        // parser's text is kept for its position.
        throw AssetError(path, "(file)", std::string("is not valid JSON: ") + e.what());
    }
}

}  // namespace detail
}  // namespace content

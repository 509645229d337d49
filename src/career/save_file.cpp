/*
 * Converts a PlayerSave to and from an NRBF byte stream, with an ordered JSON value as the middle
 * step. Decode reads the object graph, checks it against the ClassDef tables while turning it into
 * JSON, then builds the records; Encode runs the same stages backwards. The tables drive both
 * directions between graph and JSON, while ToJson and FromJson spell out the same field names by
 * hand, so a changed field must be changed in all three places. Data that does not fit is reported
 * as a SaveError, in the graph stages with the path of the offending value.
 */
#include "career/save_file.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "platform/nrbf/nrbf.h"

namespace savefile {
namespace {

using json = nlohmann::ordered_json;
using namespace engine::nrbf;

// Int32, Single and Boolean are leaf values handled by PrimitiveToJson on reading; the other kinds
// can be null in the stream and have their own branches.
enum class Kind { String, Int32, Single, Boolean, Record, List };

struct ClassDef;
struct Field {
    const char* name;
    Kind kind;
    const ClassDef* cls = nullptr;  // Record: its class; List: the element class, null for strings
};
// The order of the fields is the order in which JsonToGraph writes the members. Reading looks
// members up by name instead, so it does not depend on their order in the stream.
struct ClassDef {
    const char* name;
    std::vector<Field> fields;
};

const ClassDef kTrack{"raceTrack",
                      {{"sceneName", Kind::String}, {"trackName", Kind::String}, {"laps", Kind::Int32}}};
const ClassDef kTeam{"careerTeam",
                     {{"name", Kind::String},
                      {"car", Kind::String},
                      {"model", Kind::String},
                      {"raceBudget", Kind::Int32},
                      {"driverRtg", Kind::Int32},
                      {"bonus", Kind::Single},
                      {"aiDriver", Kind::String},
                      {"isAI", Kind::Boolean},
                      {"points", Kind::Int32},
                      {"posFinal", Kind::Int32},
                      {"qTime", Kind::Single}}};
const ClassDef kLeague{"careerLeague",
                       {{"name", Kind::String},
                        {"grid", Kind::List, &kTeam},
                        {"tracks", Kind::List, &kTrack},
                        {"tuneupCost", Kind::Int32},
                        {"stage", Kind::Int32},
                        {"usesQ", Kind::Boolean},
                        {"loadQ", Kind::Boolean},
                        {"distance", Kind::Int32},
                        {"difficulty", Kind::Int32},
                        {"rvt", Kind::Int32}}};
// The plus sign is how .NET names a nested type. svdUCars and svdUTracks give no class, which
// marks them as lists of strings.
const ClassDef kPlayerSave{"pd+PlayerSave",
                           {{"svdLeague", Kind::Record, &kLeague},
                            {"svdPlayerName", Kind::String},
                            {"svdTuPower", Kind::Single},
                            {"svdTuBrakes", Kind::Single},
                            {"svdTuHandle", Kind::Single},
                            {"svdTeamMoney", Kind::Int32},
                            {"svdCoins", Kind::Int32},
                            {"svdUCars", Kind::List},
                            {"svdUTracks", Kind::List},
                            {"svdOptMusic", Kind::Single},
                            {"svdOptDust", Kind::Boolean},
                            {"svdOptDmg", Kind::Boolean}}};

// The backtick and 1 are .NET notation for a generic type with one parameter. ListToJson compares
// only this prefix and leaves the element type to the check of each item.
const std::string kListPrefix = "System.Collections.Generic.List`1";
const std::string kStringType = "System.String, mscorlib, Version=4.0.0.0, Culture=neutral, PublicKeyToken=b77a5c561934e089";

// For kTeam this gives the prefix followed by [[careerTeam, and the library name]]; a null element
// puts the full string type name between the brackets.
std::string ListName(const ClassDef* element) {
    return kListPrefix + "[[" + (element ? std::string(element->name) + ", " + kLibrary : kStringType) + "]]";
}

// ---------------------------------------------------------------- stream -> JSON

json GraphToJson(const Value& v, const ClassDef& def, const std::string& path);

// There is no conversion between types: an Int32 stored where a Single is expected is refused. A
// value that is not a primitive gives a null p and ends in the same error as a wrong type.
json PrimitiveToJson(const Value& v, Kind kind, const std::string& path) {
    const Primitive* p = v.primitive();
    switch (kind) {
        case Kind::Int32:
            if (p && p->type == PrimitiveType::Int32) return std::get<int32_t>(p->data);
            throw SaveError(path + " is not an Int32");
        case Kind::Single:
            if (p && p->type == PrimitiveType::Single) return FloatToJson(std::get<float>(p->data));
            throw SaveError(path + " is not a Single");
        case Kind::Boolean:
            if (p && p->type == PrimitiveType::Boolean) return std::get<bool>(p->data);
            throw SaveError(path + " is not a Boolean");
        default: break;
    }
    throw SaveError(path + " has an unknown kind");
}

// A .NET list is stored as an object whose _items array may have spare slots behind the _size used
// ones. With four slots and a _size of 3, only the first three become JSON and the fourth is not
// looked at.
json ListToJson(const Value& v, const ClassDef* element, const std::string& path) {
    if (v.isNull()) return nullptr;
    const ClassObject* list = v.object();
    if (!list || list->name.compare(0, kListPrefix.size(), kListPrefix) != 0)
        throw SaveError(path + " is not a list");
    const Member* items = list->Find("_items");
    const Member* size = list->Find("_size");
    if (!items || !size) throw SaveError(path + " is a list without _items or _size");
    const Primitive* n = size->value.primitive();
    if (!n || n->type != PrimitiveType::Int32) throw SaveError(path + "._size is not an Int32");
    int32_t count = std::get<int32_t>(n->data);
    const ArrayObject* arr = items->value.array();
    size_t capacity = arr ? arr->items.size() : 0;
    // After this test each index below count is a valid slot. A null _items counts as capacity 0,
    // so it passes only with a _size of 0, and the loop below then never dereferences arr. Arrays
    // with more than one dimension are refused.
    if (count < 0 || size_t(count) > capacity || (arr && arr->lengths.size() != 1))
        throw SaveError(path + " has a size of " + std::to_string(count) + " for " + std::to_string(capacity) + " slots");
    json out = json::array();
    for (int32_t i = 0; i < count; ++i) {
        const Value& item = arr->items[size_t(i)];
        std::string at = path + "[" + std::to_string(i) + "]";
        // Nulls are passed on rather than judged here. FromJson later refuses a null team or track
        // but turns a null string into an empty one.
        if (item.isNull()) {
            out.push_back(nullptr);
        } else if (!element) {
            if (!item.string()) throw SaveError(at + " is not a string");
            out.push_back(*item.string());
        } else {
            out.push_back(GraphToJson(item, *element, at));
        }
    }
    return out;
}

// Members the table does not name are ignored, while a missing one is an error. The recursion
// follows the tables, at most from save to league to team or track, so a graph with cycles cannot
// make it endless. An object referenced twice is written out twice and loses its shared identity.
json GraphToJson(const Value& v, const ClassDef& def, const std::string& path) {
    const ClassObject* obj = v.object();
    if (!obj || obj->name != def.name) throw SaveError(path + " is not a " + def.name);
    json out = json::object();
    for (const Field& f : def.fields) {
        const Member* m = obj->Find(f.name);
        std::string at = path + "." + f.name;
        if (!m) throw SaveError(path + " (" + def.name + ") has no member " + f.name);
        switch (f.kind) {
            case Kind::String:
                if (m->value.isNull()) out[f.name] = nullptr;
                else if (auto* s = m->value.string()) out[f.name] = *s;
                else throw SaveError(at + " is not a string");
                break;
            case Kind::Record:
                out[f.name] = m->value.isNull() ? json(nullptr) : GraphToJson(m->value, *f.cls, at);
                break;
            case Kind::List: out[f.name] = ListToJson(m->value, f.cls, at); break;
            default: out[f.name] = PrimitiveToJson(m->value, f.kind, at);
        }
    }
    return out;
}

// ---------------------------------------------------------------- JSON -> stream

Value JsonToGraph(const json& j, const ClassDef& def, const std::string& path);

// Builds the list with no spare slots, so _size equals the array length: two strings give lengths
// {2} and _size 2. A JSON null becomes a null reference, which is distinct from an empty list.
Value ListToGraph(const json& j, const ClassDef* element, const std::string& path) {
    if (j.is_null()) return Value();
    if (!j.is_array()) throw SaveError(path + " must be an array or null");
    auto arr = std::make_shared<ArrayObject>();
    // The format has a dedicated record for one-dimensional string arrays; arrays of a class use
    // the general form, which must name the element class and its library.
    if (element) {
        arr->kind = ArrayKind::Binary;
        arr->element = TypeInfo::Class(element->name, kLibrary);
    } else {
        arr->kind = ArrayKind::SingleString;
        arr->element = TypeInfo::Str();
    }
    arr->lengths = {int32_t(j.size())};
    for (size_t i = 0; i < j.size(); ++i) {
        std::string at = path + "[" + std::to_string(i) + "]";
        const json& e = j[i];
        if (e.is_null()) arr->items.emplace_back();
        else if (element) arr->items.push_back(JsonToGraph(e, *element, at));
        else if (e.is_string()) arr->items.emplace_back(e.get<std::string>());
        else throw SaveError(at + " must be a string or null");
    }
    auto list = std::make_shared<ClassObject>();
    // Unlike the records in JsonToGraph, the list gets no library of its own. This matches the
    // TypeInfo::System type given to the member that holds it.
    list->name = ListName(element);
    TypeInfo itemsType = element ? TypeInfo::Class(std::string(element->name) + "[]", kLibrary) : TypeInfo::StrArray();
    list->members = {{"_items", itemsType, Value(arr)},
                     {"_size", TypeInfo::Prim(PrimitiveType::Int32), Value(Primitive::Int32(int32_t(j.size())))},
                     {"_version", TypeInfo::Prim(PrimitiveType::Int32), Value(Primitive::Int32(0))}};
    return Value(list);
}

// Stricter than GraphToJson: unknown fields are refused as well as missing ones, so a misspelt key
// is reported instead of dropped. Members are written in table order, whatever the order of the
// JSON keys.
Value JsonToGraph(const json& j, const ClassDef& def, const std::string& path) {
    if (!j.is_object()) throw SaveError(path + " must be an object");
    for (auto& [key, _] : j.items()) {
        bool known = false;
        for (const Field& f : def.fields) known |= key == f.name;
        if (!known) throw SaveError(path + " has an unknown field \"" + key + "\"");
    }
    auto obj = std::make_shared<ClassObject>();
    obj->name = def.name;
    obj->library = kLibrary;
    for (const Field& f : def.fields) {
        std::string at = path + "." + f.name;
        if (!j.contains(f.name)) throw SaveError(path + " is missing the field \"" + f.name + "\"");
        const json& e = j[f.name];
        // The value starts out null, and the String and Record cases leave it so for a JSON null.
        // The type is still set, because the stream describes a member's declared type even when
        // it holds nothing.
        Member m{f.name, {}, {}};
        switch (f.kind) {
            case Kind::String:
                m.type = TypeInfo::Str();
                if (e.is_string()) m.value = Value(e.get<std::string>());
                else if (!e.is_null()) throw SaveError(at + " must be a string or null");
                break;
            case Kind::Int32: {
                m.type = TypeInfo::Prim(PrimitiveType::Int32);
                bool ok = e.is_number_integer();
                int64_t n = 0;
                // A large unsigned number has to be caught before the signed conversion:
                // 18446744073709551615 would turn into -1 there and pass the range test below. A
                // number written as 3.0 is already refused, since JSON holds it as a float.
                if (ok && e.is_number_unsigned()) ok = e.get<uint64_t>() <= uint64_t(std::numeric_limits<int32_t>::max());
                if (ok) n = e.get<int64_t>();
                if (!ok || n < std::numeric_limits<int32_t>::min() || n > std::numeric_limits<int32_t>::max())
                    throw SaveError(at + " must be a 32-bit integer");
                m.value = Value(Primitive::Int32(int32_t(n)));
                break;
            }
            case Kind::Single: {
                m.type = TypeInfo::Prim(PrimitiveType::Single);
                auto fv = FloatFromJson(e);
                if (!fv) throw SaveError(at + " must be a 32-bit float, \"NaN\", \"Infinity\" or \"-Infinity\"");
                m.value = Value(Primitive::Single(*fv));
                break;
            }
            case Kind::Boolean:
                m.type = TypeInfo::Prim(PrimitiveType::Boolean);
                if (!e.is_boolean()) throw SaveError(at + " must be true or false");
                m.value = Value(Primitive::Bool(e.get<bool>()));
                break;
            case Kind::Record:
                // The declared class is recorded for a missing league too, so a save without a
                // running season keeps the same member layout.
                m.type = TypeInfo::Class(f.cls->name, kLibrary);
                if (!e.is_null()) m.value = JsonToGraph(e, *f.cls, at);
                break;
            case Kind::List:
                m.type = TypeInfo::System(ListName(f.cls));
                m.value = ListToGraph(e, f.cls, at);
                break;
        }
        obj->members.push_back(std::move(m));
    }
    return Value(obj);
}

// ---------------------------------------------------------------- records <-> JSON

json StringsToJson(const std::vector<std::string>& v) {
    json out = json::array();
    for (auto& s : v) out.push_back(s);
    return out;
}

// A null string and an empty one become the same here, so a null that was loaded is written back
// as an empty string.
std::string Str(const json& j) { return j.is_string() ? j.get<std::string>() : std::string(); }
// Text other than the three special names, a number outside the float range or a value of another
// type gives 0 instead of an error.
float Flt(const json& j) { return FloatFromJson(j).value_or(0.0f); }

// A null list yields an empty vector. For the unlocked cars and tracks, pd::load then adds the
// first entry.
std::vector<std::string> Strings(const json& j) {
    std::vector<std::string> out;
    if (j.is_array())
        for (auto& e : j) out.push_back(Str(e));
    return out;
}

}  // namespace

// JSON has no NaN or infinities, so these travel as strings that FloatFromJson knows. Other values
// are printed with the fewest digits that give back the same float: 0.1f becomes 0.1, where
// widening it to double would show 0.10000000149011612.
json FloatToJson(float f) {
    if (std::isnan(f)) return "NaN";
    if (std::isinf(f)) return f > 0 ? "Infinity" : "-Infinity";
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, f);
    std::string text(buf, r.ptr);
    // Keep it a floating-point number in JSON (so that -0 keeps its sign).
    if (text.find_first_of(".e") == std::string::npos) text += ".0";
    return json::parse(text);
}

// The inverse of FloatToJson. It goes through the decimal text and parses that straight to float,
// instead of narrowing the double held by the JSON value. Integers are accepted as well, so 3
// gives 3.0f.
std::optional<float> FloatFromJson(const json& j) {
    if (j.is_string()) {
        const auto& s = j.get_ref<const std::string&>();
        if (s == "NaN") return std::numeric_limits<float>::quiet_NaN();
        if (s == "Infinity") return std::numeric_limits<float>::infinity();
        if (s == "-Infinity") return -std::numeric_limits<float>::infinity();
        return std::nullopt;
    }
    if (!j.is_number()) return std::nullopt;
    std::string text = j.dump();
    float f = 0;
    auto r = std::from_chars(text.data(), text.data() + text.size(), f);
    // The pointer test demands that the whole text was used. A number too large for a float, such
    // as 1e39, sets ec and gives nullopt rather than infinity.
    if (r.ec != std::errc() || r.ptr != text.data() + text.size()) return std::nullopt;
    return f;
}

// A null root is returned as JSON null and not as an error, so that callers can tell a stream
// without a record from a damaged one.
json DecodeToJson(std::string_view bytes) {
    Value root;
    try {
        root = Read(bytes);
    } catch (const FormatError& e) {
        // Input that is not in this format at all gets one plain message; other format errors keep
        // the reader's own text, which ends up in the log through pd::load.
        if (e.kind() == FormatError::Kind::NotNrbf) throw SaveError("not a save file");
        throw SaveError(e.what());
    }
    if (root.isNull()) return nullptr;
    const ClassObject* obj = root.object();
    if (!obj || obj->name != kPlayerSave.name) throw SaveError("root is not a PlayerSave");
    return GraphToJson(root, kPlayerSave, "PlayerSave");
}

std::string EncodeFromJson(const json& save) {
    Value root = JsonToGraph(save, kPlayerSave, "PlayerSave");
    return Write(root);
}

// Field names must match the tables exactly, since JsonToGraph refuses both unknown and missing
// ones. Each team is written in full, so teams shared with other lists come back from a load as
// separate objects.
json ToJson(const pd::PlayerSave& s) {
    json out = json::object();
    if (s.svdLeague) {
        const careerLeague& l = *s.svdLeague;
        json grid = json::array(), tracks = json::array();
        for (auto& t : l.grid) {
            if (!t) {
                grid.push_back(nullptr);
                continue;
            }
            // A brace list made up of name and value pairs becomes a JSON object, which is then
            // appended as one element of the array.
            grid.push_back({{"name", t->name},
                            {"car", t->car},
                            {"model", t->model},
                            {"raceBudget", t->raceBudget},
                            {"driverRtg", t->driverRtg},
                            {"bonus", FloatToJson(t->bonus)},
                            {"aiDriver", t->aiDriver},
                            {"isAI", t->isAI},
                            {"points", t->points},
                            {"posFinal", t->posFinal},
                            {"qTime", FloatToJson(t->qTime)}});
        }
        for (auto& t : l.tracks) {
            if (!t) {
                tracks.push_back(nullptr);
                continue;
            }
            tracks.push_back({{"sceneName", t->sceneName}, {"trackName", t->trackName}, {"laps", t->laps}});
        }
        out["svdLeague"] = {{"name", l.name},         {"grid", grid},         {"tracks", tracks},
                            {"tuneupCost", l.tuneupCost}, {"stage", l.stage},   {"usesQ", l.usesQ},
                            {"loadQ", l.loadQ},       {"distance", l.distance}, {"difficulty", l.difficulty},
                            {"rvt", l.rvt}};
    } else {
        out["svdLeague"] = nullptr;
    }
    out["svdPlayerName"] = s.svdPlayerName;
    out["svdTuPower"] = FloatToJson(s.svdTuPower);
    out["svdTuBrakes"] = FloatToJson(s.svdTuBrakes);
    out["svdTuHandle"] = FloatToJson(s.svdTuHandle);
    out["svdTeamMoney"] = s.svdTeamMoney;
    out["svdCoins"] = s.svdCoins;
    out["svdUCars"] = StringsToJson(s.svdUCars);
    out["svdUTracks"] = StringsToJson(s.svdUTracks);
    out["svdOptMusic"] = FloatToJson(s.svdOptMusic);
    out["svdOptDust"] = s.svdOptDust;
    out["svdOptDmg"] = s.svdOptDmg;
    return out;
}

// The try block spans the whole function, so a missing key or wrong type found by at or get
// anywhere below leaves as a SaveError. The SaveErrors thrown in the body itself pass through
// unchanged. The record is returned only when complete, so a failure never hands over a
// half-filled one.
pd::PlayerSave FromJson(const json& j) try {
    pd::PlayerSave s;
    const json& lj = j.at("svdLeague");
    if (!lj.is_null()) {
        auto l = std::make_shared<careerLeague>(Str(lj.at("name")), lj.at("tuneupCost").get<int32_t>());
        if (lj.at("grid").is_array()) {
            for (auto& t : lj.at("grid")) {
                // Refusing null entries here means that each pointer in a loaded grid can be
                // dereferenced.
                if (t.is_null()) throw SaveError("the league's grid holds a null team");
                auto team = std::make_shared<careerTeam>();
                team->name = Str(t.at("name"));
                team->car = Str(t.at("car"));
                team->model = Str(t.at("model"));
                team->raceBudget = t.at("raceBudget").get<int32_t>();
                team->driverRtg = t.at("driverRtg").get<int32_t>();
                team->bonus = Flt(t.at("bonus"));
                team->aiDriver = Str(t.at("aiDriver"));
                team->isAI = t.at("isAI").get<bool>();
                team->points = t.at("points").get<int32_t>();
                team->posFinal = t.at("posFinal").get<int32_t>();
                team->qTime = Flt(t.at("qTime"));
                l->grid.push_back(std::move(team));
            }
        }
        if (lj.at("tracks").is_array()) {
            for (auto& t : lj.at("tracks")) {
                if (t.is_null()) throw SaveError("the league's tracks hold a null track");
                // The constructor takes the display name first, the reverse of the field order in
                // kTrack; the compiler would not notice a swap of the two strings.
                l->tracks.push_back(
                    std::make_shared<raceTrack>(Str(t.at("trackName")), Str(t.at("sceneName")), t.at("laps").get<int32_t>()));
            }
        }
        l->stage = lj.at("stage").get<int32_t>();
        l->usesQ = lj.at("usesQ").get<bool>();
        l->loadQ = lj.at("loadQ").get<bool>();
        l->distance = lj.at("distance").get<int32_t>();
        l->difficulty = lj.at("difficulty").get<int32_t>();
        l->rvt = lj.at("rvt").get<int32_t>();
        // This has to wait until the grid is filled. A null or empty grid fails here too, as does
        // one in which all teams are AI teams.
        if (!l->getPlayerTeam()) throw SaveError("the league has no player's team");
        // A stage equal to the number of tracks is allowed, because it marks a finished season:
        // with six tracks 0 to 6 pass and 7 is refused.
        if (l->stage < 0 || size_t(l->stage) > l->tracks.size())
            throw SaveError("the league's stage " + std::to_string(l->stage) + " is outside its " +
                            std::to_string(l->tracks.size()) + " tracks");
        s.svdLeague = std::move(l);
    }
    s.svdPlayerName = Str(j.at("svdPlayerName"));
    s.svdTuPower = Flt(j.at("svdTuPower"));
    s.svdTuBrakes = Flt(j.at("svdTuBrakes"));
    s.svdTuHandle = Flt(j.at("svdTuHandle"));
    s.svdTeamMoney = j.at("svdTeamMoney").get<int32_t>();
    s.svdCoins = j.at("svdCoins").get<int32_t>();
    s.svdUCars = Strings(j.at("svdUCars"));
    s.svdUTracks = Strings(j.at("svdUTracks"));
    s.svdOptMusic = Flt(j.at("svdOptMusic"));
    s.svdOptDust = j.at("svdOptDust").get<bool>();
    s.svdOptDmg = j.at("svdOptDmg").get<bool>();
    return s;
} catch (const nlohmann::json::exception& e) {
    throw SaveError(std::string("malformed save data: ") + e.what());
}

// There are three outcomes: a record, nullopt for a null root, and an exception for data that
// cannot be used. The caller must handle nullopt separately, as it carries no values to apply.
std::optional<pd::PlayerSave> Decode(std::string_view bytes) {
    json j = DecodeToJson(bytes);
    if (j.is_null()) return std::nullopt;
    return FromJson(j);
}

// Going through JSON puts the record under the same table checks as any other input to
// EncodeFromJson, so a field that ToJson forgot throws here instead of producing an incomplete
// file.
std::string Encode(const pd::PlayerSave& save) { return EncodeFromJson(ToJson(save)); }

}  // namespace savefile

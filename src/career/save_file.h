#pragma once
// The save file "plrData.dat": one MS-NRBF stream whose root is a pd+PlayerSave.
//
// The file's schema is written once, as its JSON form (the form `dustline save dump`
// prints): a PlayerSave object with its fields in order, the league, teams and tracks
// as objects, lists as arrays, null as null. Both directions to and from the stream go
// through that schema, and the game's records map to and from the same form.

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "career/pd.h"

namespace savefile {

// The library that the game's record classes belong to.
inline constexpr const char* kLibrary = "Dustline, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";
inline constexpr const char* kFileName = "plrData.dat";

// A file that is not a readable save; the message says why.
class SaveError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Stream bytes -> JSON form. A null root gives JSON null. Throws SaveError.
nlohmann::ordered_json DecodeToJson(std::string_view bytes);
// JSON form -> stream bytes. Throws SaveError naming the field that is wrong.
std::string EncodeFromJson(const nlohmann::ordered_json& save);

// The game's record <-> JSON form. FromJson turns null strings into "" and null lists
// into empty ones, and refuses a league the game could not run (no player's team, a
// stage past the end, a null team or track).
nlohmann::ordered_json ToJson(const pd::PlayerSave& save);
pd::PlayerSave FromJson(const nlohmann::ordered_json& save);

// Convenience for pd: nullopt for a stream whose root is null.
std::optional<pd::PlayerSave> Decode(std::string_view bytes);
std::string Encode(const pd::PlayerSave& save);

// Float <-> JSON: the shortest text that reads back to the same float; NaN and the
// infinities as the strings "NaN", "Infinity", "-Infinity".
nlohmann::ordered_json FloatToJson(float f);
std::optional<float> FloatFromJson(const nlohmann::ordered_json& j);

}  // namespace savefile

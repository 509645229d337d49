/*
 * Keeps the balance in a static field and writes it through to the settings store after each
 * change made here. LoadCurrency has to run first: until then the balance is 0, and adding to it
 * would overwrite the stored amount.
 */
#include "garage/PlayerData.h"

#include "platform/core/engine.h"

int32_t PlayerData::currency = 0;
std::vector<std::string> PlayerData::garageKeys;

namespace {
engine::SettingsStore& Store() { return engine::Engine::get().settings(); }
}  // namespace

void PlayerData::LoadCurrency() {
    if (Store().HasKey("Currency"))
        currency = Store().GetInt("Currency");
    else
        ClearData();
}

void PlayerData::SaveCurrency() {
    Store().SetInt("Currency", currency);
    Store().Save();
}

void PlayerData::AddCurrency(int32_t amount) {
    currency += amount;
    SaveCurrency();
}

void PlayerData::DeductCurrency(int32_t amount) {
    if (currency >= 1) currency -= amount;
    SaveCurrency();
}

void PlayerData::Unlock(const std::string& name) {
    Store().SetInt(name, 1);
    Store().Save();
}

void PlayerData::ClearData() {
    auto& s = Store();
    for (const char* k : {"Currency", "PlayerVehicleIndex", "PlayerVehicle"}) s.DeleteKey(k);
    // Relies on garageKeys being filled beforehand; while it is empty, unlock flags outlive the
    // reset.
    for (const std::string& k : garageKeys) s.DeleteKey(k);
    currency = startingCurrency;
    SaveCurrency();
    engine::Log::Info("Player data has been reset.");
}

#pragma once
// The garage's purse and unlock flags, kept in the settings store. Static: the garage
// menu, the race's rewards and the tests all reach the same balance.

#include <cstdint>
#include <string>
#include <vector>

class PlayerData {
public:
    static constexpr int32_t startingCurrency = 10000;
    static int32_t currency;  // the balance, coins

    // Keys that ClearData removes besides "Currency" and the chosen vehicle: unlock flags,
    // upgrade levels and colours of the garage's vehicles and tracks. The garage menu
    // names them when it starts.
    static std::vector<std::string> garageKeys;

    // The stored balance; a store without "Currency" resets the garage's data.
    static void LoadCurrency();
    static void SaveCurrency();
    static void AddCurrency(int32_t amount);
    // Callers check the balance first.
    static void DeductCurrency(int32_t amount);
    static void Unlock(const std::string& name);
    // Removes the garage's own keys (never the career's or the player's options), grants
    // the starting currency and saves it.
    static void ClearData();
};

#pragma once
// The advert objects of the start scene. myUA owns the advertising service and pays the
// rewards of rewarded videos; myAL is a second object of the same shape that only keeps
// itself alive across scenes.

#include <string>

#include "platform/ads/ads.h"
#include "platform/core/engine.h"

class myUA : public engine::Behaviour<myUA> {
public:
    static myUA* ua;

    // Settings-store key of the advertising identifier, and the identifier when it is absent.
    static constexpr const char* kGameIdKey = "AdvertisingGameId";
    static constexpr const char* kDefaultGameId = "dustline-house";
    static constexpr int kCoinReward = 250;   // coins for a finished advert of type 0
    static constexpr int kMoneyReward = 300;  // $ team money for any other type

    int32_t type = 0;  // reward of the advert being shown: 0 coins, otherwise team money

    void Awake() override;
    void OnDestroy() override;
    void ShowRewardedVideo();
    void HandleShowResult(engine::ShowResult result);
};

class myAL : public engine::Behaviour<myAL> {
public:
    static myAL* al;
    int32_t type = 0;

    void Start() override;
    void OnDestroy() override;
};

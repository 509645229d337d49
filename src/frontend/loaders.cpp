/*
 * One component loads the menu directly; the other's Start keeps an asynchronous operation in op_,
 * whose progress Update polls.
 */
#include "frontend/loaders.h"

#include "career/pd.h"

void gameload::Start() { engine::SceneManager::LoadScene("mainMenu"); }

void levelload::Start() {
    std::string next = pd::persistentData ? pd::persistentData->nextScene : std::string();
    // Without persistent state the name is empty, so that case falls back here too.
    if (next.empty() || !engine().HasScene(next)) {
        engine::Log::Error("levelload: scene '", next, "' is not in the build; back to the menu");
        next = "mainMenu";
    }
    if (caption) caption->text = "Loading...";
    op_ = engine::SceneManager::LoadSceneAsync(next);
}

void levelload::Update() {
    if (op_ && progressBar) progressBar->fillAmount = op_->progress;
}

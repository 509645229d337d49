/*
 * Puts sounds, ground textures, track previews, racer names and menu cars on the engine under the
 * names other code looks them up by. Tracks are loaded during registration, while car files are
 * read inside the template builders.
 */
#include "content/content.h"

#include "content/car.h"
#include "content/sounds.h"
#include "platform/audio/audio.h"
#include "platform/core/log.h"
#include "platform/render/texture.h"

namespace content {

const std::string& RacerNamesText() {
    static const std::string names =
        "Mara Quist\n"
        "Tobin Arkwright\n"
        "Lise Morrow\n"
        "Dario Venn\n"
        "Kasia Brandt\n"
        "Ollie Tamsin\n"
        "Ruben Ashcombe\n"
        "Nadia Fell\n"
        "Hugo Pellam\n"
        "Irma Castell\n"
        "Jonas Weir\n"
        "Petra Lund\n"
        "Cyril Maddox\n"
        "Ayla Brook\n"
        "Fenn Okoro\n"
        "Greta Sallow\n";
    return names;
}

void RegisterContent(engine::Engine& e) {
    for (auto& [path, clip] : SynthesizeSounds()) e.RegisterAsset<engine::AudioClip>(path, clip);
    SurfaceTable(e);  // makes the shared ground textures
    for (auto& scene : TrackScenes()) {
        // A track that fails to load gets no preview, and the rest still register.
        if (auto t = LoadTrack(scene)) e.RegisterAsset<engine::Texture>(scene, DrawTrackPreview(*t));
    }
    e.RegisterText("RacerNames", RacerNamesText());
    for (auto& id : CarIds()) {
        // The id is captured by copy because the builder may outlive the loop. A car that fails to
        // load leaves the root bare.
        e.RegisterTemplate("MenuCars/mc" + id, [id](engine::GameObject& root) {
            if (auto car = LoadCar(id)) BuildCarBody(root, *car, CarUse::Menu);
        });
    }
}

}  // namespace content

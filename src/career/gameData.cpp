/*
 * Fills the built-in tables with newly made teams, single-race scenes and one league, assigning
 * over the old contents so that a second call never appends.
 */
#include "career/gameData.h"

void gameData::genData() {
    // The last two arguments are the AI driver's name and the seconds taken off that team's
    // qualifying time, so Wroom's 0.25f turns a computed 60 s into 59.75 s.
    teamsL1 = {
        std::make_shared<careerTeam>("Chariot", "TypeR_3", "Chariot", 400, 0, "Marek Dolan", 0.0f),
        std::make_shared<careerTeam>("Lemonade", "TypeR_6", "Fred", 425, 40, "Ines Karvo", 0.0f),
        std::make_shared<careerTeam>("Tyrones", "TypeR_2", "Chariot", 450, 100, "Tobias Renn", 0.0f),
        std::make_shared<careerTeam>("Power", "TypeR_8", "Blizzard", 475, 150, "Lucia Ferrant", 0.0f),
        std::make_shared<careerTeam>("Fred Auto Parts", "TypeR_7", "Fred", 500, 200, "Oskar Brandt", 0.15f),
        std::make_shared<careerTeam>("Fireball", "TypeR_1", "Chariot", 520, 250, "Nadia Velk", 0.15f),
        std::make_shared<careerTeam>("Boltracer", "TypeR_9", "Blizzard", 530, 300, "Emil Sarto", 0.15f),
        std::make_shared<careerTeam>("Wroom", "TypeR_4", "Chariot", 540, 350, "Greta Holm", 0.25f),
        std::make_shared<careerTeam>("Heroline", "TypeR_5", "Fred", 550, 400, "Victor Ambry", 0.25f),
        std::make_shared<careerTeam>("Mellow Nite", "TypeR_10", "Blizzard", 560, 450, "Rosa Quill", 0.25f),
    };
    allTracks = {"test1", "test2", "test3", "test4", "test5", "test6"};
    league1 = std::make_shared<careerLeague>("Kestrovia", 200);
    // The display name comes first here although raceTrack declares sceneName first; both are
    // strings, so a swap would still compile. The stages run test1, test3, test2, then test4 to
    // test6.
    league1->tracks = {
        std::make_shared<raceTrack>("Southern Dirt", "test1", 20), std::make_shared<raceTrack>("Hot Mesa", "test3", 20),
        std::make_shared<raceTrack>("Hazy Mountains", "test2", 20), std::make_shared<raceTrack>("Snowy Hills", "test4", 20),
        std::make_shared<raceTrack>("Jungle", "test5", 20),        std::make_shared<raceTrack>("Dusty Bowl", "test6", 20),
    };
}

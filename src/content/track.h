#pragma once
// A track: the data of assets/tracks/<scene>.json (a closed centre line through control
// points, surfaces, colours, decoration seeds and the race values) expanded into what the
// scene needs: the road's centre line, waypoints and route nodes, the starting grid, the
// finish line, brake zones, checkpoints, speed traps, walls, the terrain's heights and
// painted layers, and the decoration's placements.
//
// Everything here is plain data; BuildTrackWorld (track_world.h) turns it into objects.

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/core/math.h"

namespace content {

// A damaged or missing asset file: the message names the file and the field.
class AssetError : public std::runtime_error {
public:
    AssetError(const std::string& file, const std::string& field, const std::string& problem);
    const std::string& file() const { return file_; }
    const std::string& field() const { return field_; }

private:
    std::string file_, field_;
};

// The ground kinds that tyres and dust tell apart.
enum class Surface { Dirt, Gravel, Grass, Sand, Snow, Mud, Rock };
const char* SurfaceName(Surface s);  // "dirt", "gravel", ...

struct Pose {
    engine::Vector3 position;
    engine::Quaternion rotation;  // forward (+Z) = direction of travel
};

// A box trigger standing on the road: x across the road, y up, z along the direction of travel.
struct TriggerZone {
    engine::Vector3 center;
    engine::Quaternion rotation;
    engine::Vector3 size;  // m
};

struct BrakeZoneDef {
    TriggerZone zone;
    float brakeAmount = 0.5f;  // brake input 0..1 applied in the zone
    float targetSpeed = 50;    // m/s, AI cars above it brake
};

struct TimeCheckpointDef {
    TriggerZone zone;
    float timeToAdd = 10;  // s added to a checkpoint race's budget
};

// One sample of the road's centre line, every `kLineStep` metres from the finish line.
struct LinePoint {
    engine::Vector3 position;  // m, on the road surface
    engine::Vector3 forward;   // unit, horizontal direction of travel
    float width = 12;          // m, drivable road width
    float distance = 0;        // m along the line from the finish line
    float curvature = 0;       // 1/m, signed: positive turns right
};

// One painted terrain layer: which shared surface texture it shows (content/surfaces.h).
struct SurfaceLayer {
    std::string texture;  // e.g. "dirt_red"
    Surface surface = Surface::Dirt;
    float tileSize = 8;   // m the texture repeats over
};

// Alpha-map layer indices: every track paints these four.
enum TerrainLayerIndex { kLayerOffroad = 0, kLayerRoad = 1, kLayerVerge = 2, kLayerExtra = 3 };

struct TerrainDef {
    engine::Vector3 origin;                // m, minimum corner
    engine::Vector3 size{500, 80, 500};    // m: x, highest height, z
    int resolution = 257;                  // heightmap samples per side
    std::vector<float> heights01;          // resolution², row by row along +Z, 0..1 of size.y
    int alphaSize = 512;                   // alpha-map samples per side
    std::vector<float> alpha;              // alphaSize² × 4 weights, layer fastest
    std::vector<SurfaceLayer> layers;      // 4, in TerrainLayerIndex order

    // Height (m, world) of the terrain surface at a world point (bilinear on the samples).
    float HeightAt(float x, float z) const;
};

enum class DecorKind { Tree, Pine, Palm, Bush, Rock, Cactus, SnowBank, Fence, TyreStack, Post };
const char* DecorKindName(DecorKind k);

struct DecorItem {
    DecorKind kind = DecorKind::Tree;
    engine::Vector3 position;  // m, on the ground
    float yaw = 0;             // degrees
    float scale = 1;
};

struct Atmosphere {
    engine::Vector3 sunEuler{50, -30, 0};  // degrees (pitch down, yaw, roll)
    engine::Color sunColor{1, 0.95f, 0.85f, 1};
    float sunIntensity = 1;
    engine::Color ambient{0.42f, 0.45f, 0.5f, 1};
    engine::Color skyTop{0.32f, 0.52f, 0.82f, 1};
    engine::Color skyHorizon{0.75f, 0.82f, 0.9f, 1};
    engine::Color fogColor{0.7f, 0.76f, 0.82f, 1};
    float fogStart = 150;  // m
    float fogEnd = 700;    // m
};

// The race manager's scene values that differ per track.
struct RaceValues {
    int laps = 3;                      // totalLaps when the scene is started on its own
    int countdownFrom = 3;
    float countdownDelay = 3;          // s
    float initialCheckpointTime = 10;  // s
    float eliminationTime = 20;        // s
};

// The race controller's scene values.
struct ControlValues {
    std::vector<float> qTimes;  // s, best qualifying lap per car class (index = qClass)
    float diffCor = 0;          // added to the AI speed factor
    float diffStep = 0.05f;     // factor lost per difficulty step below 10
    int diffN = 10;             // difficulty when the scene is started on its own, 1..10
};

struct TrackDef {
    std::string file;   // where it was read from, for messages
    std::string scene;  // "test1"
    std::string name;   // "Southern Dirt"

    std::vector<LinePoint> line;  // closed: the last point joins the first
    float lapLength = 0;          // m

    std::vector<Pose> waypoints;    // the WaypointCircuit's items, first one on the finish line
    std::vector<Pose> routeNodes;   // below the race manager's pathContainer, in lap order
    std::vector<Pose> spawnPoints;  // 10, first = pole position, two columns behind the line
    Pose startPoint;                // time trial start, behind the grid
    TriggerZone finishLine;
    std::vector<BrakeZoneDef> brakeZones;
    std::vector<TimeCheckpointDef> timeCheckpoints;  // in lap order
    std::vector<TriggerZone> speedTraps;             // in lap order
    std::vector<TriggerZone> nitroTriggers;          // at the start of the long straights, in lap order
    std::vector<std::vector<engine::Vector3>> wallLines;  // polylines on the ground where walls stand
    float wallHeight = 1.2f;  // m above ground
    bool wallsVisible = true;

    RaceValues race;
    ControlValues control;
    engine::Color dustColor{0.6f, 0.5f, 0.38f, 0.5f};
    Surface roadSurface = Surface::Dirt;
    Atmosphere atmosphere;
    TerrainDef terrain;
    std::vector<DecorItem> decoration;

    // The line point nearest to distance d along the lap (wraps).
    const LinePoint& PointAt(float d) const;
    // Distance of a world point from the centre line, horizontally (m), and the line
    // distance of the nearest point.
    float DistanceFromLine(engine::Vector3 p, float* alongOut = nullptr) const;
};

constexpr float kLineStep = 2.0f;  // m between LinePoints

// The six track scenes, in order.
const std::vector<std::string>& TrackScenes();

// Reads and expands a track file; throws AssetError naming the file and field.
std::shared_ptr<const TrackDef> ReadTrackFile(const std::string& path);
// assets/tracks/<scene>.json, read once per run. On a damaged or missing file logs the
// error (file and field) and returns null.
std::shared_ptr<const TrackDef> LoadTrack(const std::string& scene);

}  // namespace content

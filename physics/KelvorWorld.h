#pragma once

#include "Ball.h"
#include "Dynamics.h"
#include "NotePlayer.h"
#include "Polygon.h"
#include "Scale.h"
#include "Scene.h"
#include "SpawnRandom.h"

#include <functional>
#include <map>
#include <set>

namespace Physics
{
/** The rigid-body world: walls, the turning polygon and the balls. It keeps no clock of its own:
    whoever owns the clock calls tick() (a window's timer, a host's audio clock, a renderer's
    simulated time), and whoever shows it is told by that owner after the tick. */
class KelvorWorld final : public b2ContactListener
{
public:
    static constexpr float timeStep = 0.02f;
    static constexpr int velocityIterations = 8;
    static constexpr int positionIterations = 3;
    static constexpr float wallHalfThickness = 0.008f;

    /** The most balls the world holds: the most whose ticks stay inside 60 ms (docs/benchmarks.md). */
    static constexpr size_t maxBalls = 1000;

    /** Builds the walls and a three-sided polygon. The player plays the notes of the contacts; new
        balls are placed with numbers drawn from spawnRandom. */
    KelvorWorld (NotePlayer& player, SpawnRandom& spawnRandom);

    ~KelvorWorld() override;

    /** One tick: removes the balls that reached a wall, then steps the world by timeStep. */
    void tick();

    /** The first part of a tick: removes the balls that touched a wall during the last step or left the world. */
    void removeDepartedBalls();

    /** Turns a contact into notes (side or ball) or into a removal at the next tick (wall). */
    void BeginContact (b2Contact* contact) override;
    void EndContact (b2Contact* contact) override;

    /** Replaces the polygon by a new one of numSides (3 to 9) sides, at rest, and removes every ball. */
    void createPolygon (int numSides);

    /** Drops a ball of this note and velocity at rest at a random point inside the polygon,
        unless the world already holds maxBalls. */
    void spawnBall (int note, float velocity);

    /** The polygon and the balls as they are now. */
    Scene capture() const;

    /** Builds the world again from what is sound in a scene, in an engine world of its own, so
        that it plays the same whatever the world held before; returns the scene as taken. */
    Scene restore (const Scene& scene);

    /** Whether a new ball would be made; at the limit onBallLimitReached is told, once, and again
        only after the count has fallen below the limit and reached it anew. */
    bool acceptsNewBall();
    std::function<void (size_t limit)> onBallLimitReached;

    /** Sets how many balls the world holds at most (maxBalls unless changed), as a measurement
        of the limit itself needs. */
    void setBallLimit (size_t limit) noexcept { ballLimit = limit; }
    size_t getBallLimit() const noexcept { return ballLimit; }

    /** How loud the contacts play their notes from now on. */
    void setDynamics (Dynamics newDynamics) noexcept { dynamics = newDynamics; }
    Dynamics getDynamics() const noexcept { return dynamics; }

    /** How fast the two bodies of a contact that begins approach each other along its normal,
        in world units a second: for two balls their relative speed, for a side the ball's
        speed against the moving side. */
    static float impactSpeedOf (b2Contact& contact);

    b2World& getPhysicsWorld() noexcept { return *physicsWorld; }
    const std::vector<std::unique_ptr<Ball>>& getBalls() const noexcept { return balls; }
    Polygon& getPolygon() noexcept { return *polygon; }
    const Polygon& getPolygon() const noexcept { return *polygon; }
    b2Body* getWalls() const noexcept { return walls; }

    /** The part of the world that the window shows, in world units. */
    b2AABB getBounds() const noexcept { return bounds; }
    void setBounds (b2AABB newBounds) noexcept { bounds = newBounds; }

private:
    NotePlayer& player;
    SpawnRandom& spawnRandom;
    // Made anew by restore(): an engine world's internal order depends on its whole history.
    std::unique_ptr<b2World> physicsWorld = makePhysicsWorld();
    b2AABB bounds { { 0.0f, 0.0f }, { viewSize, viewSize } };
    std::vector<std::unique_ptr<Ball>> balls;
    std::set<Ball*> ballsToRemove;
    std::unique_ptr<Polygon> polygon;
    b2Body* walls = nullptr;
    // Where the walls' centre lines lie; they never move after construction.
    const b2AABB wallLines = bounds;
    size_t ballLimit = maxBalls;
    bool ballLimitReported = false;
    bool playsNotes = true;
    Dynamics dynamics = Dynamics::ball;

    // While restore() finds the contacts its balls make: those the scene had made already, and
    // what the others do at the next tick, as in the world the scene was taken from.
    std::optional<std::set<std::pair<Scene::Part, Scene::Part>>> madeContacts;
    std::vector<std::pair<Ball*, float>> notesDue;
    std::vector<Ball*> removalsDue;
    // The contacts whose notes or removals are due: until the next tick they count as not yet made.
    std::set<std::pair<Scene::Part, Scene::Part>> contactsDue;

    // Each ball's index in the list, for the contacts of a capture or a restore.
    std::map<const Ball*, Scene::Part> indexBalls() const;
    Scene::Part partOf (const b2Fixture& fixture, const std::map<const Ball*, Scene::Part>& ballIndices) const;
    bool isInPlace (b2Vec2 position) const;
    void stepWithoutTime();
    static constexpr int maxSpawnDraws = 1000;
    std::map<const Ball*, Scene::Part> restoredBallIndices;
    void takeUpRestoredContact (b2Contact& contact, Ball* ball, bool sensor);
    void playNotesDue();

    static std::unique_ptr<b2World> makePhysicsWorld();
    Ball& addBall (b2Vec2 position, int note, float velocity);

    void createWalls();
    void scheduleEscapedBalls();
    void removeScheduledBalls();
    void playNoteOf (const Ball& ball, float impactSpeed);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KelvorWorld)
};
} // namespace Physics

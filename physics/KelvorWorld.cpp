#include "KelvorWorld.h"

#include "FixtureDefinition.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>

namespace Physics
{
namespace
{
    Ball* ballOf (b2Fixture* fixture)
    {
        return static_cast<Ball*> (fixture->GetBody()->GetUserData());
    }

    // A contact's two parts, the lower first: the engine may give them either way round.
    std::pair<Scene::Part, Scene::Part> orderedParts (Scene::Part a, Scene::Part b)
    {
        return { std::min (a, b), std::max (a, b) };
    }

    // Whether a contact's fixtures touch where their bodies are now. The engine's own flag says
    // what they did when it last looked, before the bodies last moved: a contact it counts as made
    // but whose fixtures have come apart ends at its next look, without a note.
    bool touchesNow (b2Contact& contact)
    {
        const auto* a = contact.GetFixtureA();
        const auto* b = contact.GetFixtureB();
        const auto& placeA = a->GetBody()->GetTransform();
        const auto& placeB = b->GetBody()->GetTransform();

        if (a->IsSensor() || b->IsSensor())
            return b2TestOverlap (a->GetShape(), contact.GetChildIndexA(), b->GetShape(), contact.GetChildIndexB(), placeA, placeB);

        b2Manifold manifold;
        contact.Evaluate (&manifold, placeA, placeB);
        return manifold.pointCount > 0;
    }

    // The engine counts its collision queries in global variables that every step and every
    // distance query updates, so worlds on different threads (plug-in instances in one host) take
    // turns at them.
    std::mutex& steppingLock()
    {
        static std::mutex stepping;
        return stepping;
    }

    float unitRandom (SpawnRandom& random)
    {
        return (float) (random.next() & 0x7FFF) / 32767.0f;
    }
} // namespace

KelvorWorld::KelvorWorld (NotePlayer& notePlayer, SpawnRandom& random)
    : player (notePlayer)
    , spawnRandom (random)
{
    createWalls();
    createPolygon (3);
    // Only now, so that no callback reaches the world before the polygon exists.
    physicsWorld->SetContactListener (this);
}

KelvorWorld::~KelvorWorld() = default;

void KelvorWorld::createWalls()
{
    b2BodyDef bodyDef;
    walls = physicsWorld->CreateBody (&bodyDef);

    const auto x = wallLines.lowerBound.x;
    const auto y = wallLines.lowerBound.y;
    const auto w = wallLines.upperBound.x - x;
    const auto h = wallLines.upperBound.y - y;

    struct Wall
    {
        float halfWidth, halfHeight;
        b2Vec2 centre;
    };

    const Wall wallsInOrder[] = {
        { w / 2.0f, wallHalfThickness, b2Vec2 (w / 2.0f, h) },     // bottom
        { w / 2.0f, wallHalfThickness, b2Vec2 (w / 2.0f, y) },     // top
        { wallHalfThickness, h / 2.0f, b2Vec2 (x, h / 2.0f) },     // left
        { wallHalfThickness, h / 2.0f, b2Vec2 (x + w, h / 2.0f) }, // right
    };

    for (const auto& wall : wallsInOrder)
    {
        b2PolygonShape shape;
        shape.SetAsBox (wall.halfWidth, wall.halfHeight, wall.centre, 0.0f);

        const auto fixture = fixtureDefinition (shape, 0.0f, 0.2f, 0.0f, true);
        walls->CreateFixture (&fixture);
    }
}

void KelvorWorld::tick()
{
    removeDepartedBalls();
    playNotesDue();

    {
        const std::scoped_lock lock (steppingLock());
        physicsWorld->Step (timeStep, velocityIterations, positionIterations);
    }

    // A restored ball that met a wall as the scene began leaves at the next tick, as it would have.
    ballsToRemove.insert (removalsDue.begin(), removalsDue.end());
    removalsDue.clear();
    contactsDue.clear();
}

void KelvorWorld::playNotesDue()
{
    for (const auto& [ball, impactSpeed] : notesDue)
        playNoteOf (*ball, impactSpeed);

    notesDue.clear();
}

void KelvorWorld::removeDepartedBalls()
{
    scheduleEscapedBalls();
    removeScheduledBalls();
}

void KelvorWorld::scheduleEscapedBalls()
{
    // A small, fast ball can cross a thin wall sensor between two steps without touching it;
    // once its centre is past a wall's centre line it has left the world all the same.
    for (const auto& ball : balls)
    {
        const auto centre = ball->body->GetPosition();

        if (centre.x < wallLines.lowerBound.x || centre.x > wallLines.upperBound.x || centre.y < wallLines.lowerBound.y || centre.y > wallLines.upperBound.y)
            ballsToRemove.insert (ball.get());
    }
}

void KelvorWorld::removeScheduledBalls()
{
    if (ballsToRemove.empty())
        return;

    const auto removed = [this] (Ball* ball)
    { return ballsToRemove.count (ball) != 0; };
    removalsDue.erase (std::remove_if (removalsDue.begin(), removalsDue.end(), removed), removalsDue.end());
    notesDue.erase (std::remove_if (notesDue.begin(), notesDue.end(), [&removed] (const auto& due)
                                    { return removed (due.first); }),
                    notesDue.end());

    for (auto* ball : ballsToRemove)
        physicsWorld->DestroyBody (ball->body);

    balls.erase (std::remove_if (balls.begin(), balls.end(), [this] (const auto& ball)
                                 { return ballsToRemove.count (ball.get()) != 0; }),
                 balls.end());
    ballsToRemove.clear();
}

void KelvorWorld::BeginContact (b2Contact* contact)
{
    auto* fixtureA = contact->GetFixtureA();
    auto* fixtureB = contact->GetFixtureB();
    auto* ballA = ballOf (fixtureA);
    auto* ballB = ballOf (fixtureB);

    if (madeContacts)
    {
        takeUpRestoredContact (*contact, ballA != nullptr ? ballA : ballB, fixtureA->IsSensor() || fixtureB->IsSensor());
        return;
    }

    // Bodies cannot be destroyed inside a step: a ball at a wall goes at the next tick.
    if (fixtureA->IsSensor())
    {
        if (! fixtureB->IsSensor() && ballB != nullptr)
            ballsToRemove.insert (ballB);

        return;
    }

    if (fixtureB->IsSensor())
    {
        if (ballA != nullptr)
            ballsToRemove.insert (ballA);

        return;
    }

    if (! playsNotes)
        return;

    const auto impactSpeed = dynamics == Dynamics::impact ? impactSpeedOf (*contact) : 0.0f;

    if (ballA != nullptr)
        playNoteOf (*ballA, impactSpeed);

    if (ballB != nullptr)
        playNoteOf (*ballB, impactSpeed);
}

float KelvorWorld::impactSpeedOf (b2Contact& contact)
{
    auto* bodyA = contact.GetFixtureA()->GetBody();
    auto* bodyB = contact.GetFixtureB()->GetBody();
    b2WorldManifold manifold;
    contact.GetWorldManifold (&manifold);

    // A contact begins before the step solves it: the velocities are still those of the approach.
    const auto point = contact.GetManifold()->pointCount > 0 ? manifold.points[0] : 0.5f * (bodyA->GetWorldCenter() + bodyB->GetWorldCenter());
    const auto relative = bodyB->GetLinearVelocityFromWorldPoint (point) - bodyA->GetLinearVelocityFromWorldPoint (point);
    // The normal points from A to B: B closes in on A when its relative velocity points back along it.
    return std::max (0.0f, -b2Dot (relative, manifold.normal));
}

void KelvorWorld::EndContact (b2Contact*) {}

void KelvorWorld::takeUpRestoredContact (b2Contact& contact, Ball* ball, bool sensor)
{
    auto* fixtureA = contact.GetFixtureA();
    auto* fixtureB = contact.GetFixtureB();
    const auto parts = orderedParts (partOf (*fixtureA, restoredBallIndices), partOf (*fixtureB, restoredBallIndices));
    const auto made = madeContacts->count (parts) != 0;

    if (! made)
        contactsDue.insert (parts);

    if (sensor)
    {
        // Made, the ball was leaving already; new, it leaves after the next tick.
        if (ball == nullptr || (fixtureA->IsSensor() && fixtureB->IsSensor()))
            return;

        if (made)
            ballsToRemove.insert (ball);
        else
            removalsDue.push_back (ball);

        return;
    }

    if (made)
        return;

    const auto impactSpeed = dynamics == Dynamics::impact ? impactSpeedOf (contact) : 0.0f;

    for (auto* each : { ballOf (fixtureA), ballOf (fixtureB) })
        if (each != nullptr)
            notesDue.emplace_back (each, impactSpeed);
}

void KelvorWorld::stepWithoutTime()
{
    const std::scoped_lock lock (steppingLock());
    physicsWorld->Step (0.0f, velocityIterations, positionIterations);
}

std::map<const Ball*, Scene::Part> KelvorWorld::indexBalls() const
{
    // A map, as a full polygon has thousands of contacts.
    std::map<const Ball*, Scene::Part> indices;

    for (size_t i = 0; i < balls.size(); ++i)
        indices[balls[i].get()] = (Scene::Part) i;

    return indices;
}

Scene::Part KelvorWorld::partOf (const b2Fixture& fixture, const std::map<const Ball*, Scene::Part>& ballIndices) const
{
    const auto* body = fixture.GetBody();

    if (const auto* ball = static_cast<const Ball*> (body->GetUserData()))
        return ballIndices.at (ball);

    auto index = 0;

    for (const auto* each = body->GetFixtureList(); each != nullptr && each != &fixture; each = each->GetNext())
        ++index;

    return body == walls ? Scene::wallPart (index) : Scene::polygonPart (index);
}

void KelvorWorld::playNoteOf (const Ball& ball, float impactSpeed)
{
    const auto velocity = dynamics == Dynamics::impact ? ImpactCurve::velocityFor (ball.velocity, impactSpeed) : ball.velocity;
    player.sendNoteOnMessage (ball.note, velocity);
}

void KelvorWorld::createPolygon (int numSides)
{
    if (polygon != nullptr)
    {
        for (const auto& ball : balls)
            physicsWorld->DestroyBody (ball->body);

        balls.clear();
        ballsToRemove.clear();
        notesDue.clear();
        removalsDue.clear();
        contactsDue.clear();
        physicsWorld->DestroyBody (polygon->body);
        polygon.reset();
    }

    polygon = Polygon::create (*physicsWorld, 0.5f * (wallLines.lowerBound + wallLines.upperBound), numSides);
}

bool KelvorWorld::acceptsNewBall()
{
    if (balls.size() < ballLimit)
    {
        ballLimitReported = false;
        return true;
    }

    if (! ballLimitReported && onBallLimitReached)
        onBallLimitReached (ballLimit);

    ballLimitReported = true;
    return false;
}

void KelvorWorld::spawnBall (int note, float velocity)
{
    if (! acceptsNewBall())
        return;

    const auto centre = polygon->body->GetPosition();
    const auto radius = polygon->radius;
    const auto low = b2Vec2 (centre.x - radius, centre.y - radius);
    const auto high = b2Vec2 (centre.x + radius, centre.y + radius);

    b2Vec2 position;
    // A sequence that keeps missing the polygon (none that a seed gives does: four in five of its
    // draws fall inside) drops the ball at the centre rather than drawing for ever.
    auto draws = 0;

    do
    {
        // The first draw of each pair gives x, the second y.
        const auto tx = unitRandom (spawnRandom);
        const auto ty = unitRandom (spawnRandom);
        position = ++draws > maxSpawnDraws ? centre : b2Vec2 (low.x + (high.x - low.x) * tx, low.y + (high.y - low.y) * ty);
    } while (! polygon->containsPoint (position));

    addBall (position, note, velocity);
}

Ball& KelvorWorld::addBall (b2Vec2 position, int note, float velocity)
{
    auto ball = std::make_unique<Ball>();

    b2BodyDef bodyDef;
    bodyDef.type = b2_dynamicBody;
    bodyDef.position = position;
    ball->body = physicsWorld->CreateBody (&bodyDef);

    b2CircleShape circle;
    circle.m_radius = Ball::radiusForVelocity (velocity);

    const auto fixture = fixtureDefinition (circle, 1.0f, 0.0f, 0.75f);
    ball->body->CreateFixture (&fixture);

    ball->body->SetUserData (ball.get());
    ball->note = note;
    ball->velocity = velocity;
    balls.push_back (std::move (ball));
    return *balls.back();
}

std::unique_ptr<b2World> KelvorWorld::makePhysicsWorld()
{
    return std::make_unique<b2World> (b2Vec2 (0.0f, 10.0f));
}

Scene KelvorWorld::capture() const
{
    Scene scene;
    scene.sides = polygon->numSides;
    scene.angle = polygon->body->GetAngle();
    scene.angularVelocity = polygon->body->GetAngularVelocity();
    scene.edgeOffset = polygon->edgeOffset;

    for (const auto& ball : balls)
    {
        const auto* body = ball->body;
        scene.balls.push_back ({ body->GetPosition(), body->GetLinearVelocity(), body->GetAngle(), body->GetAngularVelocity(), body->IsAwake(), ball->note, ball->velocity });
    }

    const auto indices = indexBalls();
    scene.touching.emplace();
    const std::scoped_lock lock (steppingLock());

    for (auto* contact = physicsWorld->GetContactList(); contact != nullptr; contact = contact->GetNext())
    {
        if (! contact->IsTouching())
            continue;

        if (const auto parts = orderedParts (partOf (*contact->GetFixtureA(), indices), partOf (*contact->GetFixtureB(), indices)); contactsDue.count (parts) == 0 && touchesNow (*contact))
            scene.touching->push_back (parts);
    }

    return scene;
}

namespace
{
    // Far beyond anything a fall or a spin gives a ball (a few units a second), far below what
    // would throw the engine.
    constexpr float fastestBall = 1000.0f;

    bool isSound (float value, float limit)
    {
        return std::isfinite (value) && std::abs (value) <= limit;
    }
} // namespace

bool KelvorWorld::isInPlace (b2Vec2 position) const
{
    // Inside the polygon; with its gaps open, anywhere inside the walls too, as a ball on its way
    // out through a gap is.
    const auto insideWalls = position.x > wallLines.lowerBound.x && position.x < wallLines.upperBound.x && position.y > wallLines.lowerBound.y && position.y < wallLines.upperBound.y;
    return polygon->containsPoint (position) || (polygon->edgeOffset > 0.0f && insideWalls);
}

Scene KelvorWorld::restore (const Scene& scene)
{
    // Sound is a polygon of 3 to 9 sides turning at most a full turn a second, edges slid at most a
    // radius, and up to the ball limit of balls inside the polygon (or, its gaps open, inside the
    // walls) with notes and velocities of 0 to 127 and finite, bounded motion. Contacts the scene
    // had made play no note again (see below).
    balls.clear();
    ballsToRemove.clear();
    polygon.reset();
    physicsWorld = makePhysicsWorld();
    createWalls();

    Scene taken;
    taken.sides = juce::jlimit (Polygon::fewestSides, Polygon::mostSides, scene.sides);
    taken.angle = isSound (scene.angle, 1.0e6f) ? std::remainder (scene.angle, Polygon::fullTurn) : 0.0f;
    taken.angularVelocity = std::isfinite (scene.angularVelocity) ? juce::jlimit (0.0f, Polygon::fullTurn, scene.angularVelocity) : 0.0f;
    taken.edgeOffset = isSound (scene.edgeOffset, Polygon::defaultRadius) ? scene.edgeOffset : 0.0f;

    createPolygon (taken.sides);
    auto* body = polygon->body;
    body->SetTransform (body->GetPosition(), taken.angle);
    body->SetAngularVelocity (taken.angularVelocity);

    if (taken.edgeOffset != 0.0f)
        polygon->slideEdges (taken.edgeOffset);

    // Where each ball the scene kept went in the world, for its contacts.
    std::map<Scene::Part, Scene::Part> takenAs;

    for (size_t i = 0; i < scene.balls.size(); ++i)
    {
        const auto& state = scene.balls[i];
        const auto sound = balls.size() < ballLimit && isSound (state.position.x, 1.0e6f) && isSound (state.position.y, 1.0e6f) && isInPlace (state.position) && isSound (state.linearVelocity.x, fastestBall) && isSound (state.linearVelocity.y, fastestBall) && isSound (state.angle, 1.0e6f) && isSound (state.angularVelocity, fastestBall * 100.0f) && state.note >= 0 && state.note <= 127 && state.velocity >= 0.0f && state.velocity <= 127.0f;

        if (! sound)
            continue;

        takenAs[(Scene::Part) i] = (Scene::Part) taken.balls.size();
        taken.balls.push_back (state);
        taken.balls.back().angle = std::remainder (state.angle, Polygon::fullTurn);
        auto& ball = addBall (state.position, state.note, state.velocity);
        ball.body->SetTransform (state.position, taken.balls.back().angle);
        ball.body->SetLinearVelocity (state.linearVelocity);
        ball.body->SetAngularVelocity (state.angularVelocity);
        ball.body->SetAwake (state.awake);
    }

    // A step of no time finds the contacts the balls make; nothing moves. Those the scene had made
    // play no note; the others play theirs at the next tick, where the world the scene was taken
    // from would have found them. A scene that does not say counts them all as made.
    const auto part = [&takenAs] (Scene::Part kept)
    {
        const auto found = takenAs.find (kept);
        return kept < 0 ? kept : found != takenAs.end() ? found->second
                                                        : Scene::lowestPart - 1;
    };

    notesDue.clear();
    removalsDue.clear();
    contactsDue.clear();
    physicsWorld->SetContactListener (this);

    if (! scene.touching)
    {
        playsNotes = false;
        stepWithoutTime();
        playsNotes = true;
        return taken;
    }

    madeContacts.emplace();
    taken.touching.emplace();

    for (const auto& [a, b] : *scene.touching)
    {
        if (const auto parts = orderedParts (part (a), part (b)); parts.first >= Scene::lowestPart)
        {
            madeContacts->insert (parts);
            taken.touching->push_back (parts);
        }
    }

    restoredBallIndices = indexBalls();
    stepWithoutTime();
    madeContacts.reset();
    restoredBallIndices.clear();
    return taken;
}
} // namespace Physics

#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace Physics
{
/** Where the world draws the random numbers that place its new balls: each call gives a number of
    which the low 15 bits are used. */
class SpawnRandom
{
public:
    virtual ~SpawnRandom() = default;

    /** The next number of the sequence, 0 or more. */
    virtual int next() = 0;

    /** Starts the sequence again from a seed. */
    virtual void seed (unsigned int seedValue) = 0;

    /** Where the sequence stands, as numbers that setState() takes back. */
    virtual std::vector<std::int32_t> getState() const = 0;
    /** Goes on from a state getState() gave; false, and nothing changed, for any other numbers. */
    virtual bool setState (const std::vector<std::int32_t>& numbers) = 0;
};

/** A sequence of its own, so that instruments in one process never share one: the sequence that
    the GNU C library's rand() gives after srand (seed), computed here so that it is the same on
    every platform and a seed chosen before keeps its music. */
class SeededRandom final : public SpawnRandom
{
public:
    explicit SeededRandom (unsigned int seedValue = 1);

    int next() override;
    void seed (unsigned int seedValue) override;
    std::vector<std::int32_t> getState() const override;
    bool setState (const std::vector<std::int32_t>& numbers) override;

private:
    // An additive generator: each value is the sum of the ones 3 and 31 places back.
    static constexpr int degree = 31;
    static constexpr int separation = 3;

    std::array<std::int32_t, degree> state {};
    int front = separation;
    int rear = 0;
};

/** The sequence of the C library's rand() never seeded, one for the whole process: a new window
    puts its first ball where every run of the program has put it. It is a copy of its own, not
    rand() itself, which libraries in the process draw from too (FluidSynth draws some 96,000
    numbers when it makes its first synthesizer). Safe to use from any thread. */
class ProcessRandom final : public SpawnRandom
{
public:
    int next() override;
    void seed (unsigned int seedValue) override;
    std::vector<std::int32_t> getState() const override;
    bool setState (const std::vector<std::int32_t>& numbers) override;
};
} // namespace Physics

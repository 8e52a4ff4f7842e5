#include "SpawnRandom.h"

#include <algorithm>
#include <mutex>

namespace Physics
{
SeededRandom::SeededRandom (unsigned int seedValue)
{
    seed (seedValue);
}

void SeededRandom::seed (unsigned int seedValue)
{
    if (seedValue == 0)
        seedValue = 1;

    // The first values come from the minimal standard generator (16807 x mod 2^31 - 1), computed
    // without overflowing 32 bits; the first ten rounds of the sum are thrown away.
    auto word = (std::int32_t) seedValue;
    state[0] = word;

    for (auto i = 1; i < degree; ++i)
    {
        const auto high = (long long) word / 127773;
        const auto low = (long long) word % 127773;
        word = (std::int32_t) (16807 * low - 2836 * high);

        if (word < 0)
            word += 2147483647;

        state[(size_t) i] = word;
    }

    front = separation;
    rear = 0;

    for (auto i = 0; i < 10 * degree; ++i)
        next();
}

int SeededRandom::next()
{
    const auto sum = (std::uint32_t) state[(size_t) front] + (std::uint32_t) state[(size_t) rear];
    state[(size_t) front] = (std::int32_t) sum;
    front = (front + 1) % degree;
    rear = (rear + 1) % degree;
    // The lowest bit is the least random: it is dropped.
    return (int) (sum >> 1);
}

std::vector<std::int32_t> SeededRandom::getState() const
{
    // The words from the front on, so that the two places need not be kept.
    std::vector<std::int32_t> numbers;

    for (auto i = 0; i < degree; ++i)
        numbers.push_back (state[(size_t) ((front + i) % degree)]);

    return numbers;
}

bool SeededRandom::setState (const std::vector<std::int32_t>& numbers)
{
    // All zeros is no state the sequence reaches: it would give 0 for ever.
    if (numbers.size() != (size_t) degree || std::all_of (numbers.begin(), numbers.end(), [] (std::int32_t word)
                                                          { return word == 0; }))
        return false;

    std::copy (numbers.begin(), numbers.end(), state.begin());
    front = 0;
    rear = degree - separation;
    return true;
}

namespace
{
    struct SharedSequence
    {
        std::mutex lock;
        // rand() never seeded behaves as if seeded with 1.
        SeededRandom random { 1 };
    };

    SharedSequence& processSequence()
    {
        static SharedSequence sequence;
        return sequence;
    }
} // namespace

int ProcessRandom::next()
{
    auto& sequence = processSequence();
    const std::scoped_lock hold (sequence.lock);
    return sequence.random.next();
}

void ProcessRandom::seed (unsigned int seedValue)
{
    auto& sequence = processSequence();
    const std::scoped_lock hold (sequence.lock);
    sequence.random.seed (seedValue);
}

std::vector<std::int32_t> ProcessRandom::getState() const
{
    auto& sequence = processSequence();
    const std::scoped_lock hold (sequence.lock);
    return sequence.random.getState();
}

bool ProcessRandom::setState (const std::vector<std::int32_t>& numbers)
{
    auto& sequence = processSequence();
    const std::scoped_lock hold (sequence.lock);
    return sequence.random.setState (numbers);
}
} // namespace Physics

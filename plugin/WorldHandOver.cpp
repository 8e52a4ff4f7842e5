/*
 * Empties both queues and returns to tick 0, with ticks up to 3 (inputDelayTicks 4, less 1) known.
 */
#include "WorldHandOver.h"

void WorldHandOver::restart() noexcept
{
    playedNotes.clear();
    hostMessages.clear();
    ticks.restartAt (0);
    transport.restart();
    ticksKnownUntil = inputDelayTicks - 1;
}

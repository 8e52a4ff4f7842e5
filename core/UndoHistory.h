#pragma once

#include "InstrumentState.h"

#include <deque>

/** The states a window's actions left behind, to take them back and do them again: the last
    `capacity` actions. */
class UndoHistory final
{
public:
    /** Far more steps back than anyone takes, at a few dozen kilobytes a step with a full polygon. */
    static constexpr size_t capacity = 100;

    /** An action turned `before` into what is now: a step back, and nothing left to redo. */
    void add (InstrumentState before);

    /** The state to go back to, which `present` will be redone to; none if there is nothing to take back. */
    std::optional<InstrumentState> undo (InstrumentState present);
    /** The state to go forward to, which `present` will be undone to; none if nothing was taken back. */
    std::optional<InstrumentState> redo (InstrumentState present);

    size_t getNumUndoSteps() const noexcept { return done.size(); }
    size_t getNumRedoSteps() const noexcept { return undone.size(); }

private:
    std::deque<InstrumentState> done, undone;
};

/*
 * Keeps two stacks of states, newest at the back; undo and redo each pop one and push the present
 * onto the other.
 */
#include "UndoHistory.h"

void UndoHistory::add (InstrumentState before)
{
    done.push_back (std::move (before));
    undone.clear();

    // The 101st step pushes out the oldest.
    if (done.size() > capacity)
        done.pop_front();
}

std::optional<InstrumentState> UndoHistory::undo (InstrumentState present)
{
    if (done.empty())
        return std::nullopt;

    auto state = std::move (done.back());
    done.pop_back();
    undone.push_back (std::move (present));
    return state;
}

std::optional<InstrumentState> UndoHistory::redo (InstrumentState present)
{
    if (undone.empty())
        return std::nullopt;

    auto state = std::move (undone.back());
    undone.pop_back();
    done.push_back (std::move (present));
    return state;
}

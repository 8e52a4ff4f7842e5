#pragma once

#include <cstdio>
#include <cstdlib>

/** A broken promise stops a fuzz target, as a crash would, with what was broken. */
inline void check (bool promiseKept, const char* promise)
{
    if (! promiseKept)
    {
        std::fprintf (stderr, "Broken: %s\n", promise);
        std::abort();
    }
}

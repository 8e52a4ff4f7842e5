#pragma once

#include <juce_box2d/juce_box2d.h>
#include <ostream>

// Box2D's vector has == but no != and no printing; tests compare and print it.
inline bool operator!= (const b2Vec2& a, const b2Vec2& b)
{
    return ! (a == b);
}

inline void PrintTo (const b2Vec2& vector, std::ostream* stream)
{
    *stream << "(" << vector.x << ", " << vector.y << ")";
}

#pragma once

#include <cstddef>

namespace vorla
{
// The deepest element nesting a state document may have. Our own documents
// nest two levels; anything far deeper is not a state and is refused before
// the recursive XML parser sees it.
constexpr int maxStateXmlDepth = 64;

// A conservative scan of the element nesting of an XML text: false when the
// nesting may exceed maxDepth. It over-counts rather than under-counts, so a
// false answer for a deep document is guaranteed.
bool xmlNestingWithinLimit (const char* text, size_t numBytes, int maxDepth);
} // namespace vorla

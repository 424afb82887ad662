#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace vorlahost
{
// What a host is to see of one parameter, in the order the effect registers them.
struct ExpectedParameter
{
    juce::String id;
    juce::String name;
    bool automatable;
    int numChoices; // 0 for a number, 2 for a switch, else the length of the choice list
};

// The effect's 195 parameters, written out independently of the effect's code.
const std::vector<ExpectedParameter>& expectedParameters();

constexpr int expectedParameterCount = 195;
} // namespace vorlahost

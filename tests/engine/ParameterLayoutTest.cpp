#include "engine/VorlaZoralClipperProcessor.h"

#include <gtest/gtest.h>

TEST (ParameterLayout, HasAllParameters)
{
    VorlaZoralClipperProcessor processor;
    EXPECT_EQ (processor.getParameters().size(), 195);
}

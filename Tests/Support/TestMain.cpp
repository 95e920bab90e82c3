#include "Runtime/BaseClasses/EngineClassInitialization.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    // Every class linked into this program starts as at engine start-up.
    RegisterEngineClasses();
    InitializeEngineClasses();
    return RUN_ALL_TESTS();
}

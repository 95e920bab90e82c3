#include "Runtime/BaseClasses/ClassRegistry.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    // As at engine start-up: every class linked into this program is
    // registered before anything creates or tests objects.
    GetClassRegistry().RegisterAllClasses();
    return RUN_ALL_TESTS();
}

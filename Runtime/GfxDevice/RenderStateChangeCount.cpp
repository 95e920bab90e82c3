/*
 * Defines the one counter that the header's inline functions read and increment.
 */
#include "Runtime/GfxDevice/RenderStateChangeCount.h"

uint64_t RenderStateChangeCountGlobal::g_Count = 0;

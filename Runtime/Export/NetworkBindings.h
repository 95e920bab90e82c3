#pragma once

// What the generated bodies of the Network bindings reach: the network
// manager, its views and their identifiers.

#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Network/NetworkViewID.h"

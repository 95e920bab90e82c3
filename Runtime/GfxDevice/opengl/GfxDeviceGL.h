#pragma once

class GfxDevice;

// Creates the OpenGL device on the master context: the context is made and
// made current, the entry points are bound and the capabilities filled. Null
// when the master context cannot be created or the driver is unusable.
GfxDevice* CreateGfxDeviceGL();

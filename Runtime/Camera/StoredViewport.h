#pragma once

// The projection settings as the first layouts of cameras and projectors
// stored them, with the values a field missing from the stored record takes.
struct StoredViewport
{
    float nearClip = 0.1f;
    float farClip = 1000.0f;
    float fov = 47.0f;
    float aspect = 1.0f;
    bool orthographic = false;
    float orthographicSize = 100.0f;

    static const char* GetTypeString() { return "Viewport"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(nearClip, "nearClip");
        transfer.Transfer(farClip, "farClip");
        transfer.Transfer(fov, "fov");
        transfer.Transfer(aspect, "aspect");
        transfer.Transfer(orthographic, "is ortho graphic");
        transfer.AlignTo4();
        transfer.Transfer(orthographicSize, "orthgraphic size");
    }
};

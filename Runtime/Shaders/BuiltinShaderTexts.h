#pragma once

// Shader texts the engine parses itself.

// The state every parsed shader starts from: fog from the global
// properties, back faces culled, depth test LEqual, no lighting.
extern const char* const kBaseStateShaderText;
// What a shader that cannot run draws with: grey, with dark red back faces.
extern const char* const kErrorShaderText;
// Copies "_CopyTex" to the target unchanged.
extern const char* const kBlitCopyShaderText;
extern const char* const kFlareShaderText;
extern const char* const kHaloShaderText;
// GUI textures of two and of rectangle dimension.
extern const char* const kGUITexture2DShaderText;
extern const char* const kGUITextureRectShaderText;
// Immediate-mode GUI images and texts, their alpha multiplied by the clip
// texture "_GUIClipTexture"; the second sub-shader goes through destination
// alpha on one texture stage.
extern const char* const kGUIClipTextureShaderText;
extern const char* const kGUIClipTextShaderText;

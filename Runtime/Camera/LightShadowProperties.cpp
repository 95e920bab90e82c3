/*
 * Fills a light's own property sheet with the values that shadow-receiving shaders read, then
 * installs that sheet globally. The call replaces just the shadow entries, so whatever else the
 * light keeps in the sheet stays as it was.
 */
#include "Runtime/Camera/Light.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Shaders/PropertySheet.h"

void Light::SetShadowShaderProperties(Texture* shadowTexture, const Matrix4x4f (&worldToShadow)[4],
                                      const float (&splitDistances)[5], float shadowDistance)
{
    static const FastPropertyName matrixNames[4] = {
        FastPropertyName("_World2Shadow"), FastPropertyName("_World2Shadow1"), FastPropertyName("_World2Shadow2"),
        FastPropertyName("_World2Shadow3")};
    static const FastPropertyName textureName("_ShadowMapTexture");
    static const FastPropertyName shadowDataName("_LightShadowData");
    static const FastPropertyName offsetNames[4] = {
        FastPropertyName("_ShadowOffsets0"), FastPropertyName("_ShadowOffsets1"), FastPropertyName("_ShadowOffsets2"),
        FastPropertyName("_ShadowOffsets3")};
    static const FastPropertyName splitsNearName("_LightSplitsNear");
    static const FastPropertyName splitsFarName("_LightSplitsFar");

    PropertySheet& sheet = *m_Properties;
    for (int i = 0; i < 4; ++i)
        sheet.SetMatrix(matrixNames[i], worldToShadow[i]);
    sheet.SetTexture(textureName, shadowTexture);
    // The last two fade the shadow out from 0.8 d to d.
    const float d = shadowDistance;
    const float fadeStart = 0.8f * d;
    // With d = 50, fadeStart is 40 and the last two values are 0.1 and -4, so distance * 0.1 - 4
    // gives 0 at 40, 0.5 at 45 and 1 at 50. A d of 0 would divide by zero.
    sheet.SetVector(shadowDataName,
                    {1.0f - m_Shadows.m_Strength, 1.0f / d, 1.0f / (d - fadeStart), -fadeStart / (d - fadeStart)});
    const int width = shadowTexture != nullptr ? shadowTexture->GetDataWidth() : 1;
    const int height = shadowTexture != nullptr ? shadowTexture->GetDataHeight() : 1;
    // Half a texel each way, 0.5 / 1024 for a map 1024 wide. A missing texture or a zero size
    // counts as 1 to keep the division defined.
    const float h = 0.5f / float(width > 0 ? width : 1);
    const float v = 0.5f / float(height > 0 ? height : 1);
    sheet.SetVector(offsetNames[0], {-h, -v, 0.0f, 0.0f});
    sheet.SetVector(offsetNames[1], {h, -v, 0.0f, 0.0f});
    sheet.SetVector(offsetNames[2], {-h, v, 0.0f, 0.0f});
    sheet.SetVector(offsetNames[3], {h, v, 0.0f, 0.0f});
    sheet.SetVector(splitsNearName, {splitDistances[0], splitDistances[1], splitDistances[2], splitDistances[3]});
    // Cascade i runs from split i to split i + 1, so this is the near vector moved on by one
    // entry.
    sheet.SetVector(splitsFarName, {splitDistances[1], splitDistances[2], splitDistances[3], splitDistances[4]});
    SetGlobalPropertySheet(1, &sheet);
}

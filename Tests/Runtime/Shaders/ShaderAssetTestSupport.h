#pragma once

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/Runtime/Shaders/ShaderTestSupport.h"
#include "Tests/Support/ObjectPtr.h"

#include <string>
#include <vector>

// A recording device, a shader registry in its manager slot that shaders
// are looked up in (as the player's wiring makes them), and shader assets
// that go with the test; the shader system is cleaned up after them.
class ShaderAssetTest : public ShaderTest
{
protected:
    ShaderAssetTest()
    {
        m_Mapper = CreateObject<ScriptMapper>();
        GetManagerTable().managers[kScriptMapperSlot] = m_Mapper;
        m_PreviousLookup = SetShaderLookup(&FindShaderInRegistry);
    }

    ~ShaderAssetTest() override
    {
        m_Owned.clear();
        if (Shader* placeholder = FindPlaceholder())
            DestroyObject(placeholder);
        DestroyObject(m_Mapper);
        CleanupShaderSystem();
        SetShaderLookup(m_PreviousLookup);
        SetGlobalMaximumShaderLOD(2147483647);
        GetGraphicsCaps() = m_SavedCaps;
    }

    // A run-time shader with that text, registered under registeredName
    // (none when null).
    Shader& AddShader(const std::string& text, const char* registeredName = nullptr)
    {
        auto* shader = CreateObject<Shader>();
        m_Owned.emplace_back(shader);
        if (registeredName != nullptr)
            m_Mapper->GetShaders().Add(*shader, registeredName);
        if (!text.empty())
            shader->SetScriptText(text);
        return *shader;
    }

    // Destroys an object the test made earlier.
    void Destroy(Object& object)
    {
        for (auto it = m_Owned.begin(); it != m_Owned.end(); ++it)
        {
            if (it->get() == &object)
            {
                m_Owned.erase(it);
                return;
            }
        }
    }

    template <class T> T& Own(T* object)
    {
        m_Owned.emplace_back(object);
        return *object;
    }

    static Shader* FindPlaceholder()
    {
        std::vector<Object*> shaders;
        Object::FindAllDerivedObjectPointers(Shader::kClassID, &shaders);
        for (Object* shader : shaders)
        {
            if (shader->GetHideFlags() == 13 && static_cast<Shader*>(shader)->GetScript().empty())
                return static_cast<Shader*>(shader);
        }
        return nullptr;
    }

    ScriptMapper* m_Mapper = nullptr;
    const GraphicsCaps m_SavedCaps = GetGraphicsCaps();
    std::vector<ObjectPtr<Object>> m_Owned;
    ShaderLookup m_PreviousLookup = nullptr;
};

/*
 * Makes OpenAL's listener follow a transform. The audio manager calls Update and FixedUpdate, and
 * whichever is due for the velocity mode goes on to UpdateListener, which sends position, velocity
 * and orientation. The remembered position carries over from one update to the next for
 * TakeAudioMotion, and loading from a file sets it first. The script functions keep no state here
 * and go straight to the manager.
 */
#include "Runtime/Audio/AudioListener.h"

#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/Streaming/AudioDevice.h"
#include "Runtime/Audio/Streaming/OpenALEnums.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Serialize/SerializedClass.h"

KORVA_IMPLEMENT_CLASS(AudioListener);

template <class TransferFunction> void AudioListener::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}
KORVA_IMPLEMENT_TRANSFER(AudioListener);

AudioListener::AudioListener(ObjectCreationMode mode)
    : Super(mode)
{
}

AudioListener::~AudioListener()
{
    // The manager's list holds plain pointers, so a listener still in it has to leave before its
    // memory goes.
    if (IsAddedToManager())
        RemoveFromManager();
}

void AudioListener::AfterLoad(AfterLoadMode mode)
{
    Super::AfterLoad(mode);
    // Only a load from file sets the remembered position, in OpenAL's coordinates, so that it
    // starts at the object's place and not at the origin.
    if ((mode & kAfterLoadFromFile) == 0)
        return;
    if (GameObject* gameObject = GetGameObjectOrNull())
    {
        if (Transform* transform = gameObject->GetComponent<Transform>())
            m_RememberedPosition = ToOpenAL(transform->GetPosition());
    }
}

void AudioListener::AddToManager()
{
    if (AudioManager* manager = GetAudioManager())
        manager->AddListener(*this);
}

void AudioListener::RemoveFromManager()
{
    if (AudioManager* manager = GetAudioManager())
        manager->RemoveListener(*this);
}

void AudioListener::Update()
{
    GameObject* gameObject = GetGameObjectOrNull();
    if (gameObject != nullptr && IsAudioUpdateDue(m_VelocityUpdateMode, *gameObject, kAudioVelocityDynamic))
        UpdateListener();
}

void AudioListener::FixedUpdate()
{
    GameObject* gameObject = GetGameObjectOrNull();
    if (gameObject != nullptr && IsAudioUpdateDue(m_VelocityUpdateMode, *gameObject, kAudioVelocityFixed))
        UpdateListener();
}

float AudioListener::GetScriptVolume()
{
    const AudioManager* manager = GetAudioManager();
    return manager != nullptr ? manager->GetVolume() : 1.0f;
}

void AudioListener::SetScriptVolume(float volume)
{
    // Without a manager the volume is dropped, not kept for a later one.
    if (AudioManager* manager = GetAudioManager())
        manager->SetVolume(volume);
}

bool AudioListener::GetScriptPause()
{
    const AudioManager* manager = GetAudioManager();
    return manager != nullptr && manager->GetPause();
}

void AudioListener::SetScriptPause(bool paused)
{
    if (AudioManager* manager = GetAudioManager())
        manager->SetPause(paused);
}

void AudioListener::UpdateListener()
{
    Transform* transform = GetGameObject().GetComponent<Transform>();
    if (transform == nullptr || !CanCallOpenAL())
        return;
    const AudioMotion motion = TakeAudioMotion(*transform, m_RememberedPosition);
    // OpenAL reads three floats from this address, so x, y and z must stay next to each other in
    // Vector3f.
    OpenALAPI::alListenerfv(OpenALEnum::kPosition, &motion.position.x);
    OpenALAPI::alListenerfv(OpenALEnum::kVelocity, &motion.velocity.x);
    const Vector3f at = ToOpenAL(transform->TransformDirection({0.0f, 0.0f, 1.0f}));
    const Vector3f up = ToOpenAL(transform->TransformDirection({0.0f, 1.0f, 0.0f}));
    // OpenAL expects the forward direction first and the up direction after it, six floats in one
    // array. Both go through ToOpenAL, as the position does, so that all share one coordinate
    // system.
    const float orientation[6] = {at.x, at.y, at.z, up.x, up.y, up.z};
    OpenALAPI::alListenerfv(OpenALEnum::kOrientation, orientation);
}

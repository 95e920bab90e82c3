/*
 * Registers two components whose load callbacks append their serialized label and the step's name
 * to one shared list. The list lives as long as the process, so steps of earlier loads stay in it
 * until a test clears it.
 */
#include "Tests/Support/LoadSteps/LoadStepRecorder.h"

#include "Runtime/Serialize/SerializedClass.h"

KORVA_IMPLEMENT_CLASS(LoadStepRecorder);
KORVA_IMPLEMENT_CLASS(GameObjectDestroyingRecorder);

template <class TransferFunction> void LoadStepRecorder::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Label, "m_Label");
}
KORVA_IMPLEMENT_TRANSFER(LoadStepRecorder);

template <class TransferFunction> void GameObjectDestroyingRecorder::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}
KORVA_IMPLEMENT_TRANSFER(GameObjectDestroyingRecorder);

std::vector<std::string>& LoadStepRecorder::Steps()
{
    static std::vector<std::string> steps;
    return steps;
}

void LoadStepRecorder::CheckConsistency()
{
    Steps().push_back(m_Label + " check");
}

void LoadStepRecorder::PostLoad()
{
    Steps().push_back(m_Label + " post");
}

void LoadStepRecorder::AfterLoad(AfterLoadMode mode)
{
    Super::AfterLoad(mode);
    Steps().push_back(m_Label + " after " + std::to_string(static_cast<int>(mode)));
}

void GameObjectDestroyingRecorder::AfterLoad(AfterLoadMode mode)
{
    LoadStepRecorder::AfterLoad(mode);
    // Must come last: destroying the game object may take this component with it, and the base
    // call above still needs m_Label.
    DestroyObject(GetGameObjectOrNull());
}

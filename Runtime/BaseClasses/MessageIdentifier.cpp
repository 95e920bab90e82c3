/*
 * Keeps one process-wide list of message declarations, to which the constructor appends its
 * object. Building the list on first use lets static messages in different source files be
 * constructed in any order.
 */
#include "Runtime/BaseClasses/MessageIdentifier.h"

#include <memory>

namespace
{
std::unique_ptr<std::vector<MessageIdentifier*>>& GetListHolder()
{
    static std::unique_ptr<std::vector<MessageIdentifier*>> list;
    return list;
}
} // namespace

MessageIdentifier::MessageIdentifier(const char* name_, uint32_t options_, const char* parameterType_,
                                     const char* scriptParameterType_)
    : name(name_)
    , parameterType(parameterType_)
    , scriptParameterType(scriptParameterType_)
    , options(options_)
{
    GetAll().push_back(this);
}

std::vector<MessageIdentifier*>& MessageIdentifier::GetAll()
{
    std::unique_ptr<std::vector<MessageIdentifier*>>& list = GetListHolder();
    if (list == nullptr)
        list = std::make_unique<std::vector<MessageIdentifier*>>();
    return *list;
}

void MessageIdentifier::FreeAll()
{
    // Frees the list but not the messages it points to; a later GetAll starts an empty one.
    GetListHolder().reset();
}

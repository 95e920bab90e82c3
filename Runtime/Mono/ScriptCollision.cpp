/*
 * Builds the managed collision object by copying a native collision record into it, seen from the
 * side that receives it. One flag, taken from the record's side, decides for the whole conversion
 * which body and colliders are the other ones and which vectors change sign. The contact array is
 * written as raw memory, so the managed struct's layout is checked before any object is made.
 */
#include "Runtime/Mono/ScriptCollision.h"

#include "PlatformDependent/RuntimeLibraries/MonoFunctions.h"
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/PhysicsRecords.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Mono/ManagedArrays.h"
#include "Runtime/Mono/ManagedValueLayout.h"
#include "Runtime/Mono/ManagedWrappers.h"
#include "Runtime/Mono/MonoManager.h"

#include <cstddef>
#include <cstring>

using namespace MonoAPI;

namespace
{
// The managed ContactPoint, element by element in its array.
struct ScriptContactPoint
{
    Vector3f point;
    Vector3f normal;
    MonoObject* thisCollider;
    MonoObject* otherCollider;
};

bool ContactPointLayoutMatches(MonoClass* contactPoint)
{
    // The result is kept for the last class seen, so the check runs again only when another class
    // pointer arrives. A null class on the first call equals the initial null and gives false
    // without a check.
    static MonoClass* s_Checked = nullptr;
    static bool s_Matches = false;
    if (contactPoint != s_Checked)
    {
        s_Checked = contactPoint;
        s_Matches = CheckManagedValueLayout(contactPoint, "ContactPoint", sizeof(ScriptContactPoint),
                                            {{"m_Point", offsetof(ScriptContactPoint, point)},
                                             {"m_Normal", offsetof(ScriptContactPoint, normal)},
                                             {"m_ThisCollider", offsetof(ScriptContactPoint, thisCollider)},
                                             {"m_OtherCollider", offsetof(ScriptContactPoint, otherCollider)}});
    }
    return s_Matches;
}

void SetField(MonoObject* object, const char* name, void* value)
{
    // The runtime expects a pointer to the data for a value field but the object itself for a
    // reference field, which is why callers pass &relativeVelocity but plain other. A name the
    // class lacks is skipped.
    if (MonoClassField* field = mono_class_get_field_from_name(mono_object_get_class(object), name))
        mono_field_set_value(object, field, value);
}
} // namespace

MonoObject* CollisionToScript(Collision* collision)
{
    const MonoManager* manager = GetMonoManager();
    if (collision == nullptr || manager == nullptr)
        return nullptr;
    const CommonScriptingClasses& classes = manager->GetCommonClasses();
    if (classes.collision == nullptr || !ContactPointLayoutMatches(classes.contactPoint))
        return nullptr;

    const bool sideA = collision->side == 0;
    MonoObject* result = mono_object_new(mono_domain_get(), classes.collision);
    if (result == nullptr)
        return nullptr;
    // A stored velocity of (2, 0, 0) reaches side A as (-2, 0, 0) and side B unchanged.
    Vector3f relativeVelocity = sideA ? -collision->relativeVelocity : collision->relativeVelocity;
    SetField(result, "m_RelativeVelocity", &relativeVelocity);
    SetField(result, "m_Rigidbody", GetOrCreateManagedWrapper(sideA ? collision->rigidbodyB : collision->rigidbodyA));
    MonoObject* other = GetOrCreateManagedWrapper(sideA ? collision->colliderB : collision->colliderA);
    SetField(result, "m_Collider", other);

    const size_t count = collision->contacts.size();
    MonoArray* contacts = NewManagedObjectArray(classes.contactPoint, count);
    // Without an array the object is still returned, with m_Contacts left unset.
    if (contacts == nullptr)
        return result;
    for (size_t i = 0; i < count; ++i)
    {
        const ContactPoint& contact = collision->contacts[i];
        auto* element =
            static_cast<ScriptContactPoint*>(GetManagedArrayElementAddress(contacts, sizeof(ScriptContactPoint), i));
        element->point = contact.point;
        // Normals flip for the opposite side from the velocity: (0, 1, 0) stays for side A and
        // becomes (0, -1, 0) for side B.
        element->normal = sideA ? contact.normal : -contact.normal;
        Collider* own = sideA ? contact.thisCollider : contact.otherCollider;
        Collider* theirs = sideA ? contact.otherCollider : contact.thisCollider;
        // References stored into a managed array need the write barrier so the collector learns of
        // them; the vectors above hold none.
        mono_gc_wbarrier_generic_store(&element->thisCollider, GetOrCreateManagedWrapper(own));
        mono_gc_wbarrier_generic_store(&element->otherCollider, GetOrCreateManagedWrapper(theirs));
    }
    SetField(result, "m_Contacts", contacts);
    return result;
}

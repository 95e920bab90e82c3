#pragma once

#include "Runtime/Objects/TransferKinds.h"

struct MonoClass;
struct MonoObject;

// Moves the serialized fields of a script object (a script component's
// instance, or anything of a script class) through one transfer kind, in
// the order and under the node names of the script field layout
// (ScriptFieldLayout.h); every field carries the meta flag 0x800, one-byte
// values 0x900 and an alignment point after them.
//
// Every kind first gives a null field of a serializable class, and a null
// element of an array of one, a new object whose own default constructor ran
// (an exception is logged and the object kept); a null AnimationCurve field
// gets a new curve the same way, whose keys go through the curve field host
// (ScriptCurveFieldHost.h). Readers replace an array of
// plain values or references with a new one when the stream is read as it
// was written, and otherwise only when it was null or its length changed; a
// null array is written as empty. A stored reference to an object that is
// not of the field's class reads as null, with a message. Pointer remapping
// changes only references, and makes a null reference array empty.
//
// klass is the object's class, or the base class whose fields (and its
// bases' fields) are wanted. Needs the scripting manager; without it nothing
// is transferred. Main thread only.
template <class TransferFunction>
void TransferScriptFields(MonoObject* object, MonoClass* klass, TransferFunction& transfer);

#define KORVA_DECLARE_SCRIPT_FIELDS_TRANSFER(Kind, ...)                                                                \
    extern template void TransferScriptFields<Kind>(MonoObject*, MonoClass*, Kind&);
KORVA_FOR_EACH_TRANSFER_KIND(KORVA_DECLARE_SCRIPT_FIELDS_TRANSFER)
#undef KORVA_DECLARE_SCRIPT_FIELDS_TRANSFER

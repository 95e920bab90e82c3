/*
 * Supplies the out-of-line class implementation that EditorExtension's declaration needs.
 */
#include "Runtime/BaseClasses/EditorExtension.h"

KORVA_IMPLEMENT_CLASS(EditorExtension);

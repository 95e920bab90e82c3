/*
 * Backs the managed GUI with native state: hint lists that give out control ids, and one GUIStyle
 * record for each initialised managed style. GUIStyle_Init makes the record and writes its address
 * into the style's m_Ptr, GUIStyle_Internal_ApplyToCache fills it from the managed fields, and the
 * draw and measuring calls find it again by that address. GUIStyle_Cleanup only queues the
 * address; the next GUIStyle_Init erases the record. A call with an unknown address draws nothing
 * or answers zero.
 */
#include "Runtime/Export/GUIUtilityBindings.gen.h"

#include "PlatformDependent/RuntimeLibraries/MonoFunctions.h"
#include "Runtime/Camera/DrawingMatrices.h"
#include "Runtime/Export/ScriptBindingFrame.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Gui/GUIEventDispatcher.h"
#include "Runtime/Gui/GUIHintList.h"
#include "Runtime/IMGUI/GUIClip.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Misc/BuiltinResources.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

// The GUI utility bindings: control ids, keyboard focus, the clip
// rectangle and pixel matrix, and the native records of GUI styles.
//
// Scripts hand styles and id lists back by address. The addresses are only
// ever compared with the records this side made and still holds, so a
// stale or forged one changes nothing.

using namespace MonoAPI;

namespace
{
// Read and changed on the main thread only.
std::unordered_map<const void*, std::unique_ptr<GUIStyle>>& Styles()
{
    // Each record is keyed by its own address. The unique_ptr keeps that address fixed while the
    // table grows and rehashes, which m_Ptr on the managed side relies on.
    static std::unordered_map<const void*, std::unique_ptr<GUIStyle>> s_Styles;
    return s_Styles;
}

// The records of styles the collector finalised, freed by the main thread
// the next time it makes a style: the finaliser thread must not change the
// table the main thread reads, and a record stays valid for a draw that
// read its address before its style was finalised. Never destroyed: the
// finaliser thread may still hand records over while the process ends.
struct ReleasedStyles
{
    // Guards the address list alone. The style table has no lock, so code on the finaliser thread
    // must stay out of Styles().
    std::mutex lock;
    std::vector<const void*> addresses;
};
ReleasedStyles& s_Released = *new ReleasedStyles;

void FreeReleasedStyles()
{
    // The list is swapped out under the lock and the records are destroyed after it is released,
    // so the finaliser thread waits for a swap at most and not for style destructors. Erasing an
    // address that is not in the table does nothing.
    std::vector<const void*> released;
    {
        std::lock_guard<std::mutex> guard(s_Released.lock);
        released.swap(s_Released.addresses);
    }
    for (const void* address : released)
        Styles().erase(address);
}

// The address serves as a lookup key and is not dereferenced, so any value may be passed in. Null
// finds nothing either, because no record has that key.
GUIStyle* FindStyle(void* target)
{
    auto it = Styles().find(target);
    return it != Styles().end() ? it->second.get() : nullptr;
}

// Gives null both for a null object and for a class without the field; callers must stop on it
// before reading or writing.
MonoClassField* PointerField(MonoObject* self)
{
    return self != nullptr ? mono_class_get_field_from_name(mono_object_get_class(self), "m_Ptr") : nullptr;
}

GUIContent ContentOf(MonoString* text, MonoObject* image)
{
    // A null string leaves the default text and a null image gives no texture. The characters are
    // read as UTF-16 with the string's own length, so a zero character inside the text does not
    // end it.
    GUIContent content;
    if (text != nullptr)
        content.text = std::u16string_view(reinterpret_cast<const char16_t*>(mono_string_chars(text)),
                                           static_cast<size_t>(std::max(mono_string_length(text), 0)));
    content.image = GetWrappedObjectOrNull<Texture>(image);
    return content;
}

// A field of a managed record by name, when it has one of that size.
template <class T> bool ReadField(MonoObject* object, const char* name, T& out)
{
    // On false the output is left untouched, which lets callers put a default there first and
    // ignore the result.
    if (object == nullptr)
        return false;
    MonoClassField* field = mono_class_get_field_from_name(mono_object_get_class(object), name);
    if (field == nullptr)
        return false;
    mono_field_get_value(object, field, &out);
    return true;
}

void ReadState(MonoObject* state, GUIStyleState& out)
{
    // The reset comes first because the record is reused: without it, a state that is now null
    // would keep the background and colour of the previous apply.
    out = GUIStyleState{};
    MonoObject* background = nullptr;
    if (ReadField(state, "m_Background", background))
        out.background.AssignObject(GetWrappedObjectOrNull<Texture>(background));
    ReadField(state, "m_TextColor", out.textColor);
}

void ReadOffsets(MonoObject* offsets, EdgeOffsets& out)
{
    // Missing offsets fall back to the defaults as a whole, and a single missing field falls back
    // on its own.
    out = EdgeOffsets{};
    ReadField(offsets, "m_Left", out.left);
    ReadField(offsets, "m_Right", out.right);
    ReadField(offsets, "m_Top", out.top);
    ReadField(offsets, "m_Bottom", out.bottom);
}
} // namespace

// Counts records still held, including those of finalised styles that wait for the next
// GUIStyle_Init.
size_t GetGUIStyleRecordCount()
{
    return Styles().size();
}

namespace ScriptBindings
{
// An address that is not a live hint list gives id 0, and the hint is then not used.
int GUIUtility_CalculateNextFromHintList(void* hintList, int hint)
{
    GUIHintList* list = GUIHintList::FindLive(hintList);
    return list != nullptr ? list->CalculateNext(hint) : 0;
}

void GUIUtility_ResetIdx(void* hintList)
{
    if (GUIHintList* list = GUIHintList::FindLive(hintList))
        list->ResetIndex();
}

int GUIUtility_GetContentsSize(void* hintList)
{
    GUIHintList* list = GUIHintList::FindLive(hintList);
    return list != nullptr ? list->GetSize() : 0;
}

// Only ever set: the dispatcher clears it before each receiver's layout.
void GUIUtility_SetHasKeyboardControl(ScriptingBool value)
{
    if (value != 0)
        GetGUIEventDispatcher().SetHasKeyboardControl();
}

// A player has only the game skin; asking for the editor's is a fault of
// the managed GUI, reported without stopping the game.
MonoObject* GUIUtility_Internal_LoadSkin(ScriptingBool editorSkin)
{
    if (editorSkin != 0)
    {
        LogString("Asked for builtin editor skin in a player - This should NEVER happen");
        return nullptr;
    }
    constexpr uint32_t kSkinHideFlags = 9;
    return GetOrCreateManagedWrapper(
        GetBuiltinResources().GetResource(ClassIDs::kMonoBehaviour, "GameSkin/GameSkin.guiskin", kSkinHideFlags));
}

void GUIStyle_Init(MonoObject* self)
{
    // Checked before anything is made, so no record enters the table without a managed field to
    // hold its address.
    MonoClassField* field = PointerField(self);
    if (field == nullptr)
        return;
    FreeReleasedStyles();
    auto style = std::make_unique<GUIStyle>();
    // The address must be taken before the move below, which leaves the local pointer empty.
    void* address = style.get();
    Styles().emplace(address, std::move(style));
    // The runtime copies the field's value from the memory it is pointed at, hence the address of
    // the local and not the pointer itself.
    mono_field_set_value(self, field, &address);
}

// The style's finaliser: its record goes once the main thread next makes a
// style.
void GUIStyle_Cleanup(MonoObject* self)
{
    MonoClassField* field = PointerField(self);
    if (field == nullptr)
        return;
    void* address = nullptr;
    mono_field_get_value(self, field, &address);
    // Null means the style was not initialised or was already cleaned up, so a second call queues
    // nothing.
    if (address == nullptr)
        return;
    {
        std::lock_guard<std::mutex> guard(s_Released.lock);
        s_Released.addresses.push_back(address);
    }
    // Clearing the field keeps the address from being queued twice and makes later calls through
    // this style miss the table.
    address = nullptr;
    mono_field_set_value(self, field, &address);
}

void GUIStyle_Internal_ApplyToCache(void* target, MonoObject* font, MonoObject* normal, MonoObject* hover,
                                    MonoObject* active, MonoObject* focused, MonoObject* onNormal, MonoObject* onHover,
                                    MonoObject* onActive, MonoObject* onFocused, MonoObject* border,
                                    MonoObject* padding, MonoObject* margin, MonoObject* overflow,
                                    ScriptingBool wordWrap, int textLayout, int clipping, float contentOffsetX,
                                    float contentOffsetY, float clipOffsetX, float clipOffsetY, int imagePosition,
                                    float fixedWidth, float fixedHeight)
{
    // The whole record is rewritten on each apply; nothing from the previous one is merged in. An
    // unknown address leaves every record as it was.
    GUIStyle* style = FindStyle(target);
    if (style == nullptr)
        return;
    style->m_Font.AssignObject(GetWrappedObjectOrNull<Font>(font));
    // The order here is the index into m_States: normal is 0, focused 3, onNormal 4 and onFocused
    // 7. The loop runs to kStateCount, so a new state needs an entry in this array as well as a
    // larger count.
    MonoObject* states[] = {normal, hover, active, focused, onNormal, onHover, onActive, onFocused};
    for (size_t i = 0; i < GUIStyle::kStateCount; ++i)
        ReadState(states[i], style->m_States[i]);
    // The managed names and the record's differ: padding lands in m_Inset and margin in
    // m_FourthOffsets.
    ReadOffsets(border, style->m_Border);
    ReadOffsets(padding, style->m_Inset);
    ReadOffsets(margin, style->m_FourthOffsets);
    ReadOffsets(overflow, style->m_Overflow);
    style->m_WordWrap = wordWrap != 0;
    // Alignments outside 0..8 would index past the rows and columns.
    style->m_Alignment = textLayout >= 0 && textLayout <= 8 ? textLayout : 0;
    style->m_Clipping = clipping;
    style->m_ContentOffset = {contentOffsetX, contentOffsetY};
    style->m_ClipOffset = {clipOffsetX, clipOffsetY};
    // Values 0 to 3 are kept and others become 0, so both 4 and -1 end up as 0.
    style->m_ImagePosition = imagePosition >= 0 && imagePosition <= 3 ? imagePosition : 0;
    style->m_FixedWidth = fixedWidth;
    style->m_FixedHeight = fixedHeight;
}

void GUIStyle_Internal_Draw(void* target, Rectf position, MonoString* content, MonoObject* image, ScriptingBool isHover,
                            ScriptingBool isActive, ScriptingBool on, ScriptingBool hasKeyboardFocus)
{
    // The content is built only once a record is found, and it lasts just for this call.
    if (GUIStyle* style = FindStyle(target))
        style->Draw(position, ContentOf(content, image), isHover != 0, isActive != 0, on != 0, hasKeyboardFocus != 0);
}

void GUIStyle_Internal_DrawCursor(void* target, Rectf position, MonoString* content, MonoObject* image, int pos,
                                  ColorRGBA cursorColor)
{
    if (GUIStyle* style = FindStyle(target))
        style->DrawCursor(position, ContentOf(content, image), pos, cursorColor);
}

void GUIStyle_Internal_DrawWithTextSelection(void* target, Rectf position, MonoString* content, MonoObject* image,
                                             ScriptingBool isHover, ScriptingBool isActive, ScriptingBool on,
                                             ScriptingBool hasKeyboardFocus, int firstSelectedCharacter,
                                             int lastSelectedCharacter, ColorRGBA cursorColor, ColorRGBA selectionColor)
{
    if (GUIStyle* style = FindStyle(target))
        style->DrawWithTextSelection(position, ContentOf(content, image), isHover != 0, isActive != 0, on != 0,
                                     hasKeyboardFocus != 0, firstSelectedCharacter, lastSelectedCharacter, cursorColor,
                                     selectionColor);
}

void GUIStyle_Internal_GetCursorPixelPosition(void* target, Rectf position, MonoString* content, MonoObject* image,
                                              int cursorStringIndex, Vector2f* output)
{
    // The output is written even for an unknown style, so the script reads 0, 0 and not whatever
    // its variable held before.
    GUIStyle* style = FindStyle(target);
    if (output != nullptr)
        *output = style != nullptr
                      ? style->GetCursorPixelPosition(position, ContentOf(content, image), cursorStringIndex)
                      : Vector2f{0, 0};
}

// An unknown style answers index 0, the same value as the start of the text, so the result alone
// does not tell the two apart.
int GUIStyle_Internal_GetCursorStringIndex(void* target, Rectf position, MonoString* content, MonoObject* image,
                                           Vector2f cursorPixelPosition)
{
    GUIStyle* style = FindStyle(target);
    return style != nullptr ? style->GetCursorStringIndex(position, ContentOf(content, image), cursorPixelPosition) : 0;
}

void GUIStyle_Internal_CalcSize(void* target, MonoString* content, MonoObject* image, Vector2f* output)
{
    GUIStyle* style = FindStyle(target);
    if (output != nullptr)
        *output = style != nullptr ? style->CalcSize(ContentOf(content, image)) : Vector2f{0, 0};
}

float GUIStyle_Internal_CalcHeight(void* target, MonoString* content, MonoObject* image, float width)
{
    GUIStyle* style = FindStyle(target);
    return style != nullptr ? style->CalcHeight(ContentOf(content, image), width) : 0.0f;
}

void GUIStyle_Internal_CalcMinMaxWidth(void* target, MonoString* content, MonoObject* image, float* minWidth,
                                       float* maxWidth)
{
    // Both widths come from one measurement, and either output may be null when the caller wants
    // just the other.
    GUIStyle* style = FindStyle(target);
    const std::pair<float, float> widths =
        style != nullptr ? style->CalcMinMaxWidth(ContentOf(content, image)) : std::pair<float, float>{0, 0};
    if (minWidth != nullptr)
        *minWidth = widths.first;
    if (maxWidth != nullptr)
        *maxWidth = widths.second;
}

float GUIStyle_Internal_GetLineHeight(void* target)
{
    GUIStyle* style = FindStyle(target);
    return style != nullptr ? style->GetLineHeight() : 0.0f;
}

void GUIStyle_SetDefaultFont(MonoObject* font)
{
    // This is state of the GUIStyle class and not of one record, so it needs no address; a null
    // font is passed on as null.
    GUIStyle::SetDefaultFont(GetWrappedObjectOrNull<Font>(font));
}

void GUIClip_LoadPixelMatrix(float left, float right, float bottom, float top, Matrix4x4f mat)
{
    if (!IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    // The edges become a corner and a size, and the size may be negative: left 0, right 800,
    // bottom 600, top 0 gives 0, 600, 800, -600. That sign carries which edge is the upper one, so
    // it must not be made positive. The script's matrix is set last, so it is the world matrix in
    // force afterwards.
    LoadPixelMatrix({left, bottom, right - left, top - bottom}, device, false, false);
    device.SetWorldMatrix(mat);
}

ScriptingBool GUIClip_SetGUIClipRect(Rectf rect)
{
    GUIClip::SetClipRect(rect);
    // The answer is true for whatever rectangle is given, so it says nothing about whether the
    // clip changed.
    return ToScriptingBool(true);
}
} // namespace ScriptBindings

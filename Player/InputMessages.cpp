#include "Player/InputMessages.h"

#include "PlatformDependent/Window/WindowMessage.h"
#include "Runtime/Gui/GUIEventDispatcher.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/ScreenManager/ScreenManager.h"

namespace
{
// The position of the last mouse event that measured a movement.
float g_LastMouseX = 0.0f;
float g_LastMouseY = 0.0f;

constexpr float kLinesPerNotch = 3.0f;

constexpr KeyCode kBackspaceKey = 8;
constexpr KeyCode kReturnKey = 13;
constexpr KeyCode kKeypadEnterKey = 271;
constexpr KeyCode kCapsLockKey = 301;
constexpr KeyCode kLeftShiftKey = 304;
constexpr KeyCode kRightShiftKey = 303;
constexpr KeyCode kPrintScreenKey = 316;

// The GUI names a few keys unlike polled input, as the desktop's own key
// events do: the keypad's Enter is Return, the key of "=" goes by its shifted
// "+", and neither shift nor Print Screen has a code of its own.
KeyCode GUIKeyCodeOf(KeyCode key)
{
    switch (key)
    {
    case kKeypadEnterKey:
        return kReturnKey;
    case '=':
        return '+';
    case kLeftShiftKey:
    case kRightShiftKey:
    case kPrintScreenKey:
        return kNoKey;
    default:
        return key;
    }
}

// Keys outside the typing keys: function keys, navigation and editing keys,
// the num and scroll locks, the control and alt keys and the punctuation keys
// of the main block. Caps lock only changes what the typing keys type: it is
// none of them.
bool IsFunctionKey(KeyCode key)
{
    switch (key)
    {
    case kCapsLockKey:
    case kLeftShiftKey:
    case kRightShiftKey:
        return false;
    case kBackspaceKey:
    case 127: // delete
    case '\'':
    case ',':
    case '-':
    case '.':
    case '/':
    case ';':
    case '=':
    case '+':
    case '[':
    case '\\':
    case ']':
    case '`':
        return true;
    default:
        return (key >= 273 && key <= 296) || (key >= 300 && key <= 308) || (key >= 315 && key <= 317);
    }
}

int32_t ModifiersOf(const WindowMessage& message)
{
    int32_t modifiers = 0;
    if (message.modifiers & kModifierShift)
        modifiers |= GUIEvent::kShift;
    if (message.modifiers & kModifierControl)
        modifiers |= GUIEvent::kControl;
    if (message.modifiers & kModifierAlt)
        modifiers |= GUIEvent::kAlt;
    if (message.modifiers & kModifierCommand)
        modifiers |= GUIEvent::kCommand;
    if (message.modifiers & kModifierCapsLockHeld)
        modifiers |= GUIEvent::kCapsLock;
    return modifiers;
}

bool HasMousePosition(WindowMessageType type)
{
    return type == WindowMessageType::kMouseMove || type == WindowMessageType::kMouseDown ||
           type == WindowMessageType::kMouseUp;
}

bool IsMouseEvent(int32_t type)
{
    return type == GUIEvent::kMouseDown || type == GUIEvent::kMouseUp || type == GUIEvent::kMouseMove ||
           type == GUIEvent::kMouseDrag || type == GUIEvent::kScrollWheel;
}

void TranslateType(const WindowMessage& message, GUIEvent& event)
{
    switch (message.type)
    {
    case WindowMessageType::kKeyDown:
    case WindowMessageType::kKeyUp:
    {
        event.type = message.type == WindowMessageType::kKeyDown ? GUIEvent::kKeyDown : GUIEvent::kKeyUp;
        event.keyCode = static_cast<uint16_t>(GUIKeyCodeOf(message.key));
        // By the key pressed: Print Screen is a function key without a code.
        if (IsFunctionKey(message.key))
            event.modifiers |= GUIEvent::kFunctionKey;
        break;
    }
    case WindowMessageType::kChar:
    {
        const uint16_t character = message.character;
        const bool typed = character >= 32 || character == 9 || character == 10 || character == 13;
        event.type = typed ? GUIEvent::kKeyDown : GUIEvent::kIgnore;
        event.character = character == 13 ? 10 : character;
        break;
    }
    case WindowMessageType::kMouseMove:
    {
        const bool left = message.heldButtons & 1u;
        const bool right = message.heldButtons & 2u;
        const bool middle = message.heldButtons & 4u;
        event.type = left || right || middle ? GUIEvent::kMouseDrag : GUIEvent::kMouseMove;
        event.button = (right ? 1 : 0) | (middle ? 2 : 0);
        break;
    }
    case WindowMessageType::kMouseDown:
    case WindowMessageType::kMouseUp:
        event.type = message.type == WindowMessageType::kMouseDown ? GUIEvent::kMouseDown : GUIEvent::kMouseUp;
        event.button = message.button;
        event.clickCount = message.type == WindowMessageType::kMouseDown ? message.clickCount : 1;
        break;
    case WindowMessageType::kMouseWheel:
        event.type = GUIEvent::kScrollWheel;
        event.deltaX = message.wheelX * kLinesPerNotch;
        event.deltaY = -message.wheelY * kLinesPerNotch;
        break;
    default:
        event.type = GUIEvent::kIgnore;
        break;
    }
}
} // namespace

GUIEvent TranslateInputMessage(const WindowMessage& message, const InputState& input, int screenHeight)
{
    GUIEvent event;
    TranslateType(message, event);
    if (event.type == GUIEvent::kIgnore)
        return event;

    event.modifiers |= ModifiersOf(message);
    const Vector3f mouse = input.GetMousePosition();
    event.mouseX = mouse.x;
    event.mouseY = static_cast<float>(screenHeight) - mouse.y;
    event.reserved[5] = 1.0f;
    event.reserved[11] = 1.0f;
    if (!IsMouseEvent(event.type))
        return event;

    event.pressure = 1.0f;
    if (event.type != GUIEvent::kScrollWheel)
    {
        event.deltaX = event.mouseX - g_LastMouseX;
        event.deltaY = event.mouseY - g_LastMouseY;
        g_LastMouseX = event.mouseX;
        g_LastMouseY = event.mouseY;
        const bool moved = event.deltaX != 0.0f || event.deltaY != 0.0f;
        if (!moved && (event.type == GUIEvent::kMouseMove || event.type == GUIEvent::kMouseDrag))
            event.type = GUIEvent::kIgnore;
    }
    return event;
}

void QueueInputMessage(const WindowMessage& message)
{
    InputManager* input = GetInputManager();
    if (input == nullptr)
        return;
    const int screenHeight = GetScreenManager().GetHeight();
    // A move or a press comes with where it happened: the polled position
    // is a frame old, and a press right after a move belongs where the move
    // went.
    if (HasMousePosition(message.type))
        input->SetMousePosition(static_cast<float>(message.x), static_cast<float>(screenHeight - message.y));
    GetGUIEventDispatcher().QueueEvent(TranslateInputMessage(message, input->GetState(), screenHeight));
}

void ResetInputMessageTranslation()
{
    g_LastMouseX = 0.0f;
    g_LastMouseY = 0.0f;
}

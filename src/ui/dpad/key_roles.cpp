#include "ui/dpad/key_roles.h"

#include <Qt>

namespace velmor {

KeyRoles::Role KeyRoles::roleOf(int qtKey)
{
    switch (qtKey) {
    case Qt::Key_Up: return Role::Up;
    case Qt::Key_Down: return Role::Down;
    case Qt::Key_Left: return Role::Left;
    case Qt::Key_Right: return Role::Right;
    // Gamepad button A arrives as Key_Select (see GamepadInput).
    case Qt::Key_Select:
    case Qt::Key_Enter:
    case Qt::Key_Return:
    case Qt::Key_Space:
        return Role::Activate;
    // Gamepad button B arrives as Key_Back.
    case Qt::Key_Escape:
    case Qt::Key_Back:
        return Role::Back;
    case Qt::Key_Menu: return Role::Menu;
    default: return Role::None;
    }
}

bool KeyRoles::isArrow(Role role)
{
    return role == Role::Up || role == Role::Down || role == Role::Left || role == Role::Right;
}

} // namespace velmor

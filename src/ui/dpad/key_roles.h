#pragma once

namespace velmor {

// What a key means to the D-pad toolkit. One table for every window and page, so a
// remote, a keyboard and a gamepad (whose buttons arrive as keys) behave alike.
class KeyRoles {
public:
    enum class Role { None, Up, Down, Left, Right, Activate, Back, Menu };

    static Role roleOf(int qtKey);
    static bool isArrow(Role role);
};

} // namespace velmor

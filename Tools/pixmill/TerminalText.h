// Text from files and file names made safe for a terminal: the tool's messages and listings carry
// names and reasons that an attacker wrote.
#pragma once

#include <string>
#include <string_view>

namespace Pixmill::Tool
{
// Text with every control character (C0, DEL, C1) and every byte that is not part of well-formed
// UTF-8 written as \xHH, so that it cannot move the cursor, retitle the window, recolour or clear
// the screen, or break a one-line message into two. Other UTF-8 passes unchanged.
std::string EscapeForTerminal(std::string_view Text);
} // namespace Pixmill::Tool

// The texts the program tells the user about the system, without Qt (common/messages.h gives
// them to the windows as QString): the Russian reason for an error number, and the one form of
// a message on standard error.
#pragma once

#include <string>
#include <string_view>

namespace q04 {

// The system's reason for an error number (errno), in Russian, UTF-8.
std::string SystemReasonText(int error);

// Prints "Quorvex04: <text>" and a line end to standard error; `text` is UTF-8.
void PrintErrorText(std::string_view text);

}  // namespace q04

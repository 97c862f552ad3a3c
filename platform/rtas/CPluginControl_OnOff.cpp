/*
 * Gives the two-state control its text: values read "on" and "off", and only the exact text "on"
 * parses as 1. The host's name is picked from a newline-separated list by buffer size, and
 * copyBounded makes every bounded, terminated copy.
 */
#include "platform/rtas/CPluginControl_OnOff.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace
{
void copyBounded(const std::string& source, char* destination, int maxLength)
{
    if (destination == nullptr || maxLength <= 0)
        return;
    // Leaves room for the terminator: with maxLength 4, "off" copies 3 bytes and writes '\0' at
    // index 3.
    const std::size_t length = std::min(source.size(), static_cast<std::size_t>(maxLength - 1));
    std::memcpy(destination, source.data(), length);
    destination[length] = '\0';
}
} // namespace

CPluginControl_OnOff::CPluginControl_OnOff(std::uint32_t code, std::string nameList, RtasLong defaultOn, RtasLong automatable,
                                           RtasLong orientation, RtasLong taper)
    : code(code),
      nameList(std::move(nameList)),
      defaultValue(defaultOn != 0 ? 1 : 0),
      automatable(automatable),
      orientation(orientation),
      taper(taper)
{
}

RtasLong CPluginControl_OnOff::ConvertStringToValue(const char* text)
{
    return text != nullptr && std::strcmp(text, "on") == 0 ? 1 : 0;
}

void CPluginControl_OnOff::GetNameOfLength(char* name, int maxLength, RtasShort)
{
    std::string chosen;
    std::size_t start = 0;
    while (start <= nameList.size())
    {
        const std::size_t end = std::min(nameList.find('\n', start), nameList.size());
        chosen = nameList.substr(start, end - start);
        // Takes the first entry shorter than maxLength: "Bypass\nByp" with 5 gives "Byp". If none
        // fits, the loop ends on the last entry, which copyBounded truncates.
        if (maxLength > 0 && chosen.size() < static_cast<std::size_t>(maxLength))
            break;
        start = end + 1;
    }
    copyBounded(chosen, name, maxLength);
}

void CPluginControl_OnOff::GetValueString(char* text, int maxLength, RtasLong value)
{
    copyBounded(value != 0 ? "on" : "off", text, maxLength);
}

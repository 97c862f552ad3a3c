// JUCE connects to the X server that DISPLAY names, and to ":0.0" when it names
// none, so a suite that starts JUCE's GUI side would depend on whatever server
// the machine happens to run. Linked into such a suite, this gives it the test
// command's own display (LUMORA_TEST_DISPLAY) or, without one, a name that no
// server can answer to (it has no colon), before anything reads DISPLAY.
#include <cstdlib>

namespace
{
constexpr const char* kNoDisplay = "none";

[[maybe_unused]] const bool displayChosen = [] {
    const char* const given = std::getenv("LUMORA_TEST_DISPLAY");
    return setenv("DISPLAY", given != nullptr ? given : kNoDisplay, 1) == 0;
}();
} // namespace

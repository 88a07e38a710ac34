// One assert for the whole code base. A failed check calls the installed handler:
// the game logs it and goes on (a player's session is worth more than a crash);
// tests install a handler that fails the running test.
#pragma once
#include <functional>
#include <string_view>

namespace tesserae {

using AssertHandler = std::function<void(std::string_view expression, std::string_view file, int line)>;
void SetAssertHandler(AssertHandler handler);
void AssertFailed(std::string_view expression, std::string_view file, int line);

}  // namespace tesserae

#define TESSERAE_ASSERT(cond) ((cond) ? static_cast<void>(0) : ::tesserae::AssertFailed(#cond, __FILE__, __LINE__))

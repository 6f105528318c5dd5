// The control-handler chain every backend keeps: the order handlers are asked in,
// registration and removal, the null handler, the bound, a handler that changes the
// chain while it runs.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "platform/control_handlers.h"

namespace {

// Log that every handler below appends to, in call order. Each test clears it right before
// dispatching, so it holds only what that one dispatch did.
std::string calls;

// Logs the control type and returns false, so dispatch moves on to the next older registration.
bool refuses(std::uint32_t control_type) {
  calls += "refuses " + std::to_string(control_type) + ";";
  return false;
}

// Logs the control type and returns true. The expected logs show that this ends dispatch, so no
// older handler is asked.
bool takes(std::uint32_t control_type) {
  calls += "takes " + std::to_string(control_type) + ";";
  return true;
}

// A ConsoleCtrlHandler gets only the control type, so a handler that edits its chain reaches it
// through this global. The test that uses it sets it first and resets it to null before the chain
// goes out of scope.
ControlHandlers* running_chain = nullptr;

// Removes its own registration in the middle of dispatch, then refuses. The dispatch still asks
// the older handler after this one.
bool removes_itself(std::uint32_t) {
  calls += "removes itself;";
  control_handlers_set(*running_chain, removes_itself, false);
  return false;
}

TEST(ControlHandlers, RegistrationDecidesWhoIsAskedAndInWhatOrder) {
  struct Step {
    ConsoleCtrlHandler handler;
    bool add;
    bool accepted;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    std::string calls;
    bool handled;
  };
  // Example for "a removal takes the newest registration": the steps add refuses, takes and
  // refuses, then remove refuses. The later refuses goes, so takes is newest and answers alone
  // with "takes 2;".
  const Case cases[] = {
      {"no handler", {}, "", false},
      {"newest first, until one takes it",
       {{refuses, true, true}, {takes, true, true}},
       "takes 2;",
       true},
      {"an older one asked when the newest refuses",
       {{takes, true, true}, {refuses, true, true}},
       "refuses 2;takes 2;",
       true},
      {"one handler registered twice is asked twice",
       {{refuses, true, true}, {refuses, true, true}},
       "refuses 2;refuses 2;",
       false},
      {"a removal takes the newest registration",
       {{refuses, true, true}, {takes, true, true}, {refuses, true, true}, {refuses, false, true}},
       "takes 2;",
       true},
      {"a handler never registered is not removed",
       {{refuses, true, true}, {takes, false, false}},
       "refuses 2;",
       false},
      {"a null handler is neither added nor removed",
       {{nullptr, true, false}, {refuses, true, true}, {nullptr, false, false}},
       "refuses 2;",
       false},
  };
  // Each case starts from an empty chain. It applies its steps in order, checks each step's return
  // value, then dispatches CONTROL_CLOSE once.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ControlHandlers chain;
    for (const Step& step : c.steps) {
      EXPECT_EQ(control_handlers_set(chain, step.handler, step.add), step.accepted);
    }
    // The log still holds entries from earlier cases or tests, so it is cleared before the one
    // dispatch that is checked.
    calls.clear();
    EXPECT_EQ(control_handlers_call(chain, CONTROL_CLOSE), c.handled);
    EXPECT_EQ(calls, c.calls);
  }
}

TEST(ControlHandlers, TheChainHoldsAtMostItsBound) {
  ControlHandlers chain;
  // Fills the chain exactly to CONTROL_HANDLERS_MAX. Adding the same handler over and over is
  // allowed, and each add counts as its own entry.
  for (std::size_t i = 0; i < CONTROL_HANDLERS_MAX; ++i) {
    ASSERT_TRUE(control_handlers_set(chain, refuses, true));
  }
  // One more add past the bound is rejected, and the count stays at the bound.
  EXPECT_FALSE(control_handlers_set(chain, takes, true));
  EXPECT_EQ(control_handlers_count(chain), CONTROL_HANDLERS_MAX);
  calls.clear();
  EXPECT_FALSE(control_handlers_call(chain, CONTROL_C));
  std::string every_one;
  for (std::size_t i = 0; i < CONTROL_HANDLERS_MAX; ++i) {
    every_one += "refuses 0;";
  }
  EXPECT_EQ(calls, every_one) << "the refused handler was not added";
  // Removing any one registration frees a slot, so the next add succeeds.
  ASSERT_TRUE(control_handlers_set(chain, refuses, false));
  EXPECT_TRUE(control_handlers_set(chain, takes, true)) << "room again after a removal";
}

TEST(ControlHandlers, AHandlerMayChangeTheChainWhileItRuns) {
  ControlHandlers chain;
  running_chain = &chain;
  ASSERT_TRUE(control_handlers_set(chain, refuses, true));
  ASSERT_TRUE(control_handlers_set(chain, removes_itself, true));
  calls.clear();
  // removes_itself is newest, so it runs first. Its removal does not cut off this dispatch, and
  // refuses is still asked, as the expected log shows.
  EXPECT_FALSE(control_handlers_call(chain, CONTROL_BREAK));
  EXPECT_EQ(calls, "removes itself;refuses 1;") << "the event runs to its end";
  calls.clear();
  // In the second dispatch only refuses is left to ask.
  EXPECT_FALSE(control_handlers_call(chain, CONTROL_BREAK));
  EXPECT_EQ(calls, "refuses 1;");
  running_chain = nullptr;
}

} // namespace

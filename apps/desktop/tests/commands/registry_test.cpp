/*
 * Checks the path of a command from its name to its single answer: exact lookup in the fixed
 * table, registration of handlers, and dispatch onto the calling thread or the runtime. The
 * dispatcher tests share a fixture whose small handlers echo, fail, throw, meet a twin or keep
 * their call. Handlers that need to be steered reach the running test through global pointers,
 * which a test sets before it dispatches and which are cleared again afterwards. Answers arrive
 * through responders, which the tests turn into promises, counters or latches to prove that each
 * call gets one answer, also when it is dropped, cancelled or caught by shutdown.
 */
#include "commands/registry.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <utility>
#include <iostream>
#include <latch>
#include <mutex>
#include <thread>
#include <vector>
#include <set>
#include <stdexcept>
#include <string>

#include "commands/all.h"
#include "commands/args.h"
#include "commands/command_table.h"
#include "support/test_app.h"

namespace orlix::commands {
namespace {

using orlix::testing::describe;
using orlix::testing::TestApp;

TEST(CommandTable, LookupIsExactOverTheWholeName) {
  // The command is a string_view so that the last case keeps all ten bytes. Read as a C string it
  // would stop at the NUL and match "get_notes".
  const struct {
    const char* name;
    std::string_view command;
    bool found;
  } cases[] = {
      {"plain_name", "get_notes", true},
      {"upper_case_first_letter", "Get_notes", false},
      {"trailing_space", "get_notes ", false},
      {"leading_space", " get_notes", false},
      {"empty", "", false},
      {"shortest", "add_set", true},
      {"one_letter_longer", "add_sets", true},
      {"shortest_less_its_last_letter", "add_se", false},
      {"longest", "complete_keyboard_foreground_dictation", true},
      {"longer_than_any", "complete_keyboard_foreground_dictations", false},
      {"common_prefix_of_get_recent", "get_recent_", false},
      {"get_recent_briefing", "get_recent_briefing", true},
      {"get_recent_logs", "get_recent_logs", true},
      {"get_recent_prs", "get_recent_prs", true},
      {"same_length_other_word", "cancel_recording", true},
      {"same_length_other_word_too", "resume_recording", true},
      {"differs_in_last_byte", "resume_recordinh", false},
      {"embedded_nul", std::string_view("get_notes\0", 10), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto index = find_command(c.command);
    ASSERT_EQ(index.has_value(), c.found);
    // Being found is not enough: the index has to lead to the entry of that very name, or a lookup
    // that mixed up two commands would pass.
    if (index) {
      EXPECT_EQ(command_table()[*index].name, c.command);
    }
  }
  // In the first pair one name is the beginning of the other, in the second both names have 16
  // letters. Neither likeness may lead to a shared entry.
  EXPECT_NE(find_command("add_set"), find_command("add_sets"));
  EXPECT_NE(find_command("cancel_recording"), find_command("resume_recording"));
}

TEST(CommandTable, EveryNameFindsItselfAndNoShorterOrLongerNameExists) {
  std::set<std::string_view> names;
  std::size_t synchronous = 0;
  for (std::size_t i = 0; i < kCommandCount; ++i) {
    const auto& command = command_table()[i];
    // An empty optional never equals an index, so a name that is not found fails here as well as
    // one that finds another entry.
    EXPECT_EQ(find_command(command.name), i) << command.name;
    EXPECT_GE(command.name.size(), 7u);
    EXPECT_LE(command.name.size(), 38u);
    // A name listed twice would collapse in the set and leave fewer than 204 entries.
    names.insert(command.name);
    // The comparison adds 1 for a synchronous command and 0 for an asynchronous one.
    synchronous += command.mode == CommandMode::Synchronous;
  }
  EXPECT_EQ(names.size(), 204u);
  EXPECT_EQ(synchronous, 10u);
  // Table names have 7 to 38 characters. These lengths lie outside that range, with 6 and 39 right
  // at its edges, and the lookup has to refuse them without trouble.
  for (std::size_t length : {0u, 1u, 6u, 39u, 64u}) EXPECT_FALSE(find_command(std::string(length, 'a'))) << length;
}

TEST(CommandRegistry, ReportsTheWiredCommands) {
  CommandRegistry registry;
  register_all_commands(registry);
  const auto wired = registry.wired_names();
  std::cout << "wired " << registry.wired_count() << " of " << kCommandCount << "\n";
  ::testing::Test::RecordProperty("wired", static_cast<int>(registry.wired_count()));
  // The list and the count come from separate calls and have to agree, so that the total checked
  // at the end speaks for the list too.
  EXPECT_EQ(wired.size(), registry.wired_count());
  for (auto name : {"get_settings", "update_settings", "check_permissions_preflight", "request_microphone_permission",
                    "open_system_settings", "show_recording_overlay", "hide_recording_overlay",
                    "set_recording_overlay_interactive", "get_loopback_status", "log_frontend_event"}) {
    EXPECT_NE(std::find(wired.begin(), wired.end(), name), wired.end()) << name;
  }
  // Every command of the table has its handler.
  EXPECT_EQ(registry.wired_count(), kCommandCount);
}

// EXPECT_DEATH runs its statement in a child process and matches the text against what that
// process wrote to stderr. Each registry is therefore made inside the statement.
TEST(CommandRegistryDeathTest, RefusesNamesOutsideTheTableAndSecondRegistrations) {
  // A lambda without captures converts to a plain function pointer, the form the other handlers
  // here have. It is only registered and never called.
  Reply (*handler)(const CommandCall&) = [](const CommandCall&) -> Reply { return records::JsonText::null(); };
  EXPECT_DEATH({ CommandRegistry r; r.add("get_notez", handler); }, "not in the command table: get_notez");
  EXPECT_DEATH(
      {
        CommandRegistry r;
        r.add("get_notes", handler);
        r.add("get_notes", handler);
      },
      "registered twice: get_notes");
}

// Handlers of a test registry. Each has its own function so that no two commands share one.
Reply answer_name(const CommandCall& call) {
  // Echoing the name shows which command the handler was called for.
  return records::JsonText::of(json::Value(std::string(call.command)));
}
Reply answer_sets(const CommandCall& call) {
  // The "sets:" mark tells this handler from `answer_name`. If "add_sets" were routed to the
  // handler of "add_set", the reply would lack it.
  return records::JsonText::of(json::Value(std::string("sets:") + std::string(call.command)));
}
Reply needs_section(const CommandCall& call) {
  // The error already names the key and the command, so it is passed on as the reply unchanged.
  auto section = require_string(call, "section");
  if (!section) return section.error();
  return records::JsonText::of(json::Value(*section));
}
// The dispatcher has to turn the exception into an answer, "err:handler broke", instead of letting
// it escape from the worker.
Reply throws(const CommandCall&) { throw std::runtime_error("handler broke"); }

// Two calls of this command wait for each other, so both must be in flight at once.
std::latch* g_meeting = nullptr;
Reply meets_twin(const CommandCall& call) {
  // A lone call would block its worker here forever. The test has to set `g_meeting` first and
  // send as many calls as the latch expects.
  g_meeting->arrive_and_wait();
  return records::JsonText::of(json::Value(call.args.at("n")));
}

// Calls of this command are kept unanswered until the test answers, drops or cancels them.
std::vector<PendingCall>* g_held = nullptr;
// Handlers run on the runtime's threads while the test looks into the vector, so `hold` and the
// polling loops both take this mutex.
std::mutex g_held_mu;
// Moving the handle into the vector keeps the call pending after the handler returns. `g_held`
// must point to a live vector by then, which is what `HeldCalls` provides.
void hold(PendingCall call) {
  std::lock_guard lock(g_held_mu);
  g_held->push_back(std::move(call));
}
// Answers from the blocking pool, as handlers of slow work do.
void answer_from_blocking_pool(PendingCall call) {
  // The lambda takes its own copy of the handle. Without it the last handle would go when this
  // function returns, and the call would be answered as cancelled before the pool got to it.
  call.app().runtime.run_blocking([call] { call.answer(records::JsonText::of(json::Value("from the pool"))); });
}

// Commands without an entry here, such as "get_recent_logs", stay in the table but have no
// handler. Several tests rely on that.
class DispatcherTest : public ::testing::Test {
 protected:
  // The dispatcher member already exists when this body runs, so it has to see handlers that are
  // added to the registry after its own construction.
  DispatcherTest() {
    registry.add("get_note_segments", hold);
    registry.add("get_note_recordings", answer_from_blocking_pool);
    registry.add("add_set", answer_name);
    registry.add("add_sets", answer_sets);
    registry.add("get_recent_briefing", answer_name_briefing);
    registry.add("open_system_settings", needs_section);  // synchronous
    registry.add("get_note", needs_section_async);        // asynchronous
    registry.add("delete_note", throws);
    registry.add("get_notes", meets_twin);
  }
  static Reply answer_name_briefing(const CommandCall& call) { return answer_name(call); }
  // The same body under an asynchronous command, so that argument errors can be compared between
  // the two modes.
  static Reply needs_section_async(const CommandCall& call) { return needs_section(call); }

  // Sends one command and blocks until its answer is there. A handler that keeps its call, such as
  // `hold`, would block it for good.
  Response call(std::string command, json::Value args) {
    std::promise<Response> answered;
    auto reply = answered.get_future();
    // The responder refers to the promise on this stack frame, which stays alive because `get`
    // below waits for the answer. A second answer would make `set_value` throw.
    dispatcher.dispatch_or_answer(
        Invocation{std::move(command), std::move(args), Responder([&](Response r) { answered.set_value(r); })});
    return reply.get();
  }

  // Members are built in this order, and the dispatcher's initializer needs the other two.
  TestApp app;
  CommandRegistry registry;
  Dispatcher dispatcher{registry, app.handle};
};

TEST_F(DispatcherTest, RoutesExactNamesAndAnswersOthersNotFound) {
  // A table name without a handler gets the same text as an unknown name. The name is quoted as it
  // came, so "add_set " leaves two spaces before "not found", and so does the empty name.
  const struct {
    const char* name;
    std::string command;
    std::string expect;
  } cases[] = {
      {"add_set", "add_set", R"(ok:"add_set")"},
      {"add_sets_has_its_own_handler", "add_sets", R"(ok:"sets:add_sets")"},
      {"add_set_less_a_letter", "add_se", "err:Command add_se not found"},
      {"upper_case", "Add_set", "err:Command Add_set not found"},
      {"trailing_space", "add_set ", "err:Command add_set  not found"},
      {"empty", "", "err:Command  not found"},
      {"get_recent_prefix", "get_recent_", "err:Command get_recent_ not found"},
      {"get_recent_briefing", "get_recent_briefing", R"(ok:"get_recent_briefing")"},
      {"in_table_without_handler", "get_recent_logs", "err:Command get_recent_logs not found"},
      {"handler_exception", "delete_note", "err:handler broke"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(describe(call(c.command, json::Value::object())), c.expect);
  }
}

TEST_F(DispatcherTest, ArgumentErrorsNameTheKeyAndTheCommand) {
  // Arguments that are null as a whole count as having no keys, which gives the "missing" text. A
  // key that is present with a null value is a type error instead. Keys the handler does not ask
  // for, like "other", are ignored.
  const struct {
    const char* name;
    std::string command;
    const char* args;
    std::string expect;
  } cases[] = {
      {"missing_sync", "open_system_settings", "{}",
       "err:invalid args `section` for command `open_system_settings`: command open_system_settings missing "
       "required key section"},
      {"number_sync", "open_system_settings", R"({"section":3})",
       "err:invalid args `section` for command `open_system_settings`: invalid type: integer `3`, expected a "
       "string"},
      {"null_async", "get_note", R"({"section":null})",
       "err:invalid args `section` for command `get_note`: invalid type: null, expected a string"},
      {"missing_async", "get_note", "null",
       "err:invalid args `section` for command `get_note`: command get_note missing required key section"},
      {"present", "get_note", R"({"section":"microphone","other":1})", R"(ok:"microphone")"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The parse result is dereferenced unchecked, so the argument texts in the table must be valid
    // JSON.
    EXPECT_EQ(describe(call(c.command, *json::parse_value(c.args))), c.expect);
  }
}

TEST_F(DispatcherTest, EachHandledCallIsAnsweredExactlyOnce) {
  // One command for each way to end: a value, an argument error in either mode, and an exception.
  const std::vector<std::string> commands = {"add_set", "open_system_settings", "get_note", "delete_note"};
  // Responders may run on different threads, hence the atomics. The vector gets its size at once
  // because atomics cannot be moved.
  std::vector<std::atomic<int>> answers(commands.size());
  std::latch all_answered(static_cast<std::ptrdiff_t>(commands.size()));
  for (std::size_t i = 0; i < commands.size(); ++i) {
    Invocation invocation{commands[i], json::Value::object(), Responder([&, i](Response) {
                            // Only the first answer counts the latch down, since a latch must not
                            // go below zero. A repeated answer still raises the counter and shows
                            // up in the final check.
                            if (++answers[i] == 1) all_answered.count_down();
                          })};
    EXPECT_TRUE(dispatcher.dispatch(invocation)) << commands[i];
  }
  all_answered.wait();
  app.runtime.shutdown();  // every task has returned: a second answer would have arrived by now
  for (std::size_t i = 0; i < commands.size(); ++i) EXPECT_EQ(answers[i], 1) << commands[i];
}

TEST_F(DispatcherTest, SynchronousCommandsAnswerBeforeDispatchReturns) {
  // No lock, promise or wait is needed: the answer has to be in place as soon as `dispatch`
  // returns. It is an error because the required key "section" is missing.
  std::optional<Response> answer;
  Invocation invocation{"open_system_settings", json::Value::object(), Responder([&](Response r) { answer = r; })};
  ASSERT_TRUE(dispatcher.dispatch(invocation));
  ASSERT_TRUE(answer.has_value());
  EXPECT_FALSE(answer->ok);
}

TEST_F(DispatcherTest, UnhandledInvocationIsLeftUnansweredForTheCaller) {
  int answers = 0;
  {
    Invocation invocation{"get_recent_logs", json::Value::object(), Responder([&](Response r) {
                            ++answers;
                            EXPECT_EQ(r.body, "Task error: command cancelled before it answered");
                          })};
    // False means that no handler was found and that the invocation, with its responder, still
    // belongs to the caller.
    EXPECT_FALSE(dispatcher.dispatch(invocation));
    EXPECT_EQ(answers, 0) << "the dispatcher itself does not answer";
    EXPECT_EQ(invocation.command, "get_recent_logs") << "the invocation is left intact";
  }
  // The inner block ended the invocation's life, and its responder gave the cancellation text as
  // it was destroyed.
  EXPECT_EQ(answers, 1) << "a responder dropped unanswered still answers once";
}

TEST_F(DispatcherTest, TwoConcurrentCallsOfOneCommandAreBothAnswered) {
  std::latch meeting(2);
  // Set before the first dispatch, because a handler may start at once on another thread.
  g_meeting = &meeting;
  std::promise<Response> first, second;
  dispatcher.dispatch_or_answer(
      Invocation{"get_notes", json::Value{{"n", 1}}, Responder([&](Response r) { first.set_value(r); })});
  dispatcher.dispatch_or_answer(
      Invocation{"get_notes", json::Value{{"n", 2}}, Responder([&](Response r) { second.set_value(r); })});
  EXPECT_EQ(describe(first.get_future().get()), "ok:1");
  EXPECT_EQ(describe(second.get_future().get()), "ok:2");
  // The latch is local, so the pointer must not outlive this test. Both answers are in, so neither
  // handler needs it any more.
  g_meeting = nullptr;
}

TEST_F(DispatcherTest, AsynchronousCallsEveryOneAnsweredOnce) {
  constexpr int kCalls = 200;
  std::atomic<int> answers{0};
  std::promise<void> all_in;
  for (int i = 0; i < kCalls; ++i) {
    // Even numbers go to "add_sets" and odd ones to "get_note", 100 calls each. Both get a
    // section, which only "get_note" reads.
    dispatcher.dispatch_or_answer(Invocation{i % 2 ? "get_note" : "add_sets", json::Value{{"section", "x"}},
                                             Responder([&](Response) {
                                               // Each increment yields a different value, so
                                               // exactly one responder sees 200 and the promise is
                                               // set once.
                                               if (++answers == kCalls) all_in.set_value();
                                             })});
  }
  all_in.get_future().wait();
  // Shutdown comes before the final count so that a late extra answer would be included and push
  // it past 200.
  app.runtime.shutdown();
  EXPECT_EQ(answers, kCalls);
}

TEST_F(DispatcherTest, ATaskDroppedAtShutdownStillAnswersOnce) {
  // With the runtime already down, the task never runs its handler. Its responder answers when it
  // is dropped, which keeps `call` from waiting forever.
  app.runtime.shutdown();
  const auto answer = call("add_sets", json::Value::object());
  EXPECT_EQ(describe(answer), "err:Task error: command cancelled before it answered");
}

// Pending calls of `hold`, with the answers their responders delivered.
struct HeldCalls {
  // There is one global pointer, so only one of these can be in use at a time. It has to be made
  // before the first call that reaches `hold`.
  HeldCalls() { g_held = &calls; }
  ~HeldCalls() { g_held = nullptr; }
  std::vector<PendingCall> calls;
};

TEST_F(DispatcherTest, AHandlerMayAnswerLaterFromAnyThreadAndOnlyTheFirstAnswerCounts) {
  HeldCalls held;
  std::promise<Response> answered;
  std::atomic<int> answers{0};
  // Every answer is counted, but only the first sets the promise, since a second `set_value` would
  // throw and hide the count.
  dispatcher.dispatch_or_answer(Invocation{"get_note_segments", json::Value::object(), Responder([&](Response r) {
                                             if (++answers == 1) answered.set_value(r);
                                           })});
  // The handler has returned and its worker is free: another call is answered meanwhile.
  EXPECT_EQ(describe(call("get_note_recordings", json::Value::object())), R"(ok:"from the pool")");
  // The lock is released on each turn of the loop so that `hold` can get in and store its call.
  for (;;) {
    std::lock_guard lock(g_held_mu);
    if (!held.calls.empty()) break;
  }
  // The thread works on a copy of the handle. The one left in the vector refers to the same call,
  // so it must report it as answered afterwards.
  std::thread other([call = held.calls[0]] {
    call.answer(records::JsonText::of(json::Value(1)));
    call.answer(records::JsonText::of(json::Value(2)));
  });
  other.join();
  EXPECT_EQ(describe(answered.get_future().get()), "ok:1");
  EXPECT_TRUE(held.calls[0].answered());
  // Releasing the last handles and ending the runtime come before the count, because either could
  // bring another answer.
  held.calls.clear();
  app.runtime.shutdown();
  EXPECT_EQ(answers, 1);
}

TEST_F(DispatcherTest, ACallReleasedUnansweredOrCancelledStillGetsOneAnswer) {
  HeldCalls held;
  // Released: the last handle of a pending call answers for it.
  std::promise<Response> dropped;
  dispatcher.dispatch_or_answer(Invocation{"get_note_segments", json::Value::object(),
                                           Responder([&](Response r) { dropped.set_value(r); })});
  auto dropped_answer = dropped.get_future();
  for (;;) {
    std::lock_guard lock(g_held_mu);
    if (!held.calls.empty()) break;
  }
  // A wait of zero seconds only looks: the handler has returned, but as long as a handle is held
  // no answer may be there.
  EXPECT_EQ(dropped_answer.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
  held.calls.clear();
  EXPECT_EQ(describe(dropped_answer.get()), "err:Task error: command cancelled before it answered");

  // Cancelled by its caller before its handler ran: the handler never sees it.
  std::stop_source stop;
  // The stop is requested before the dispatch, so there is no race with the handler.
  stop.request_stop();
  EXPECT_EQ(describe([&] {
              std::promise<Response> answered;
              auto reply = answered.get_future();
              dispatcher.dispatch_or_answer(Invocation{"get_note_segments", json::Value::object(),
                                                       Responder([&](Response r) { answered.set_value(r); }),
                                                       stop.get_token()});
              return reply.get();
            }()),
            "err:Task error: command cancelled before it answered");
  EXPECT_TRUE(held.calls.empty());
}

TEST_F(DispatcherTest, TheCallersStopAndTheRuntimesShutdownBothReachTheHandler) {
  HeldCalls held;
  std::stop_source caller;
  // The default token has no stop source behind it, so that call can only be stopped by the
  // runtime.
  for (std::stop_token token : {caller.get_token(), std::stop_token()}) {
    dispatcher.dispatch_or_answer(Invocation{"get_note_segments", json::Value::object(), Responder([](Response) {}), token});
  }
  for (;;) {
    std::lock_guard lock(g_held_mu);
    if (held.calls.size() == 2) break;
  }
  // The two calls run on different workers, so they may reach the handler in either order.
  EXPECT_FALSE(held.calls[0].stop_token().stop_requested());
  EXPECT_FALSE(held.calls[1].stop_token().stop_requested());
  caller.request_stop();
  const bool first_cancelled = held.calls[0].stop_token().stop_requested();
  // Exactly one of the two must be cancelled. Two unequal flags say so without knowing which call
  // was stored first.
  EXPECT_NE(first_cancelled, held.calls[1].stop_token().stop_requested())
      << "the caller's call is cancelled and the other goes on";
  const auto& other = held.calls[first_cancelled ? 1 : 0];
  // The remaining call was sent with an empty token, yet the one its handler sees must report the
  // shutdown.
  app.runtime.shutdown();
  EXPECT_TRUE(other.stop_token().stop_requested()) << "the runtime is shutting down";
}

// What the arrival step of a test command made: it tells `g_next_mark_gone` (taken as it is made) when it goes.
std::promise<void>* g_next_mark_gone = nullptr;
struct ArrivalMark {
  // Taking the pointer and clearing it in one step ties the promise to a single mark, and the null
  // left behind shows that a mark was made.
  ArrivalMark() : gone(std::exchange(g_next_mark_gone, nullptr)) {}
  // The source gives up its pointer, so that only the last holder signals. Otherwise the promise
  // would be set twice, which throws.
  ArrivalMark(ArrivalMark&& other) noexcept : gone(std::exchange(other.gone, nullptr)) {}
  ~ArrivalMark() {
    if (gone != nullptr) gone->set_value();
  }
  ArrivalMark& operator=(ArrivalMark&&) = delete;
  std::promise<void>* gone;
};
ArrivalMark mark_arrival(app::AppHandle&) { return ArrivalMark(); }
// Holds the call as `hold` does, once it has seen the mark its arrival step made for it.
void hold_after_arrival(PendingCall call, ArrivalMark& mark) {
  // A moved-from mark has a null pointer, so this proves the handler got the live one.
  EXPECT_NE(mark.gone, nullptr);
  hold(std::move(call));
}

// The step runs on the dispatching thread before the call's task, and what it made lasts as long as the call:
// until its last handle goes once answered, or until it is dropped when cancelled before its handler ran.
TEST_F(DispatcherTest, AnArrivalStepRunsAsTheCallArrivesAndWhatItMadeLastsWithTheCall) {
  HeldCalls held;
  // A registry of its own is needed, because the fixture's already has a handler for this command
  // and a second registration ends the process.
  CommandRegistry arriving;
  arriving.add("get_note_segments", hold_after_arrival, mark_arrival);
  Dispatcher dispatch{arriving, app.handle};
  std::promise<void> answered_mark_gone;
  g_next_mark_gone = &answered_mark_gone;
  std::promise<Response> answered;
  dispatch.dispatch_or_answer(Invocation{"get_note_segments", json::Value::object(),
                                         Responder([&](Response r) { answered.set_value(r); })});
  // The step clears the pointer, so a null right after the dispatch shows that it has already run.
  EXPECT_EQ(g_next_mark_gone, nullptr) << "made before dispatch returned";
  for (;;) {
    std::lock_guard lock(g_held_mu);
    if (!held.calls.empty()) break;
  }
  held.calls[0].answer(records::JsonText::null());
  EXPECT_EQ(describe(answered.get_future().get()), "ok:null");
  auto answered_gone = answered_mark_gone.get_future();
  // The answer alone must not end the mark, since the handler's side may still need what the step
  // made.
  EXPECT_EQ(answered_gone.wait_for(std::chrono::seconds(0)), std::future_status::timeout)
      << "a handle of the call is still held";
  held.calls.clear();
  // This would wait forever if something else kept the mark alive.
  answered_gone.wait();

  std::stop_source stop;
  stop.request_stop();
  std::promise<void> cancelled_mark_gone;
  g_next_mark_gone = &cancelled_mark_gone;
  std::promise<Response> cancelled;
  dispatch.dispatch_or_answer(Invocation{"get_note_segments", json::Value::object(),
                                         Responder([&](Response r) { cancelled.set_value(r); }), stop.get_token()});
  EXPECT_EQ(g_next_mark_gone, nullptr) << "made although the call was cancelled";
  EXPECT_EQ(describe(cancelled.get_future().get()), "err:Task error: command cancelled before it answered");
  cancelled_mark_gone.get_future().wait();  // dropped with the call its handler never saw
  EXPECT_TRUE(held.calls.empty());
}

TEST(CommandRegistryDeathTest, ToolCommandsStayOutsideTheTable) {
  EXPECT_DEATH(
      { CommandRegistry r; r.add_tool_command("get_notes", CommandMode::Asynchronous, hold); },
      "a front-end command is not a tool command: get_notes");
  CommandRegistry r;
  r.add_tool_command("tool_wait", CommandMode::Asynchronous, hold);
  // The tool command can be looked up by name but stays out of the count, which the test of the
  // full table compares with `kCommandCount`.
  EXPECT_TRUE(r.find("tool_wait"));
  EXPECT_EQ(r.wired_count(), 0u) << "tool commands are not among the front end's";
}

}  // namespace
}  // namespace orlix::commands

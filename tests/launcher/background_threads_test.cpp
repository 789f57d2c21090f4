// The end of the process with background threads still counted: those that
// end within the wait let it go on; one blocked on a server that never
// answers neither holds it nor runs into its exit-time tear-down.
#include "launcher/background_threads.hpp"

#include <fmt/format.h>

#include <gtest/gtest.h>
#include <pthread.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <future>
#include <string>
#include <thread>

#include "launcher/http.hpp"
#include "tests/support/loopback.hpp"

namespace quell {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Process lists and profilers tell the threads apart by their jobs.
TEST(BackgroundThreads, EachIsNamedAfterItsJob) {
  std::promise<std::string> seen;
  start_background_thread("pictures and more", [&seen] {
    std::array<char, 16> name{};
    (void)::pthread_getname_np(::pthread_self(), name.data(), name.size());
    seen.set_value(name.data());
  });
  EXPECT_EQ(seen.get_future().get(), "pictures and mo");  // the system's 15 characters
  EXPECT_TRUE(wait_for_background_threads(Clock::now() + 10s));
}

// Each case in a process of its own, as the wait may end the process.
TEST(BackgroundThreads, TheEndOfTheProcessWaitsForThemOnlyAShortWhile) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Threads that end in time: the wait returns (status 7 here).
  EXPECT_EXIT(
      {
        for (int i = 0; i < 3; ++i)
          start_background_thread("sleeper", [] { std::this_thread::sleep_for(50ms); });
        end_background_threads(10s);
        std::_Exit(background_threads_running() == 0 ? 7 : 1);
      },
      ::testing::ExitedWithCode(7), "");
  // A picture fetch or an account request waiting on a silent server: after
  // the wait the process ends with status 0, long before the request's own
  // time-outs. A wait that returned instead gives 2 after waiting out the
  // request, else 3.
  EXPECT_EXIT(
      {
        test::LoopbackListener silent;  // connections wait in its backlog, unanswered
        const std::string url = fmt::format("http://127.0.0.1:{}/picture.png", silent.port());
        start_background_thread("fetch",
                                [url] { (void)http::Client(http::standard_config()).get(url, 1); });
        const auto start = Clock::now();
        end_background_threads(300ms);
        std::_Exit(Clock::now() - start > 5s ? 2 : 3);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace quell

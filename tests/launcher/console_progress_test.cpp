/*
 * Checks the text and the pacing of the progress lines printed to a console. Each test sends
 * events through one printer that writes to a string stream and reads its time from the fixture,
 * so pacing is tested without sleeping. An empty result means the printer held the line back.
 */
#include "launcher/console_progress.hpp"

#include <gtest/gtest.h>
#include <cmath>
#include <sstream>

#include "launcher/paths.hpp"

namespace quell {
namespace {

using namespace std::chrono_literals;

// A console whose clock the test moves.
class Console : public ::testing::Test {
 protected:
  ConsoleProgress::Clock::time_point now = ConsoleProgress::Clock::time_point{} + 1h;
  std::ostringstream out;
  // Declared after the clock value and the stream because it holds on to both; changing `now` is
  // all it takes to move its time.
  ConsoleProgress console{out, [this] { return now; }};

  std::string print(Progress event) {
    out.str("");
    console.print_progress(event);
    return out.str();
  }
  std::string download(std::uint64_t done, std::uint64_t total, double speed) {
    return print({Progress::Download{done, total, speed}});
  }
  std::string stage(std::string name, float fraction) {
    return print({Progress::Stage{std::move(name), fraction}});
  }
};

TEST_F(Console, DownloadLines) {
  struct Case {
    std::uint64_t done, total;
    double speed;
    std::string line;
  };
  // Sizes are decimal and the ETA is cut to whole seconds: 580 bytes left at 100 B/s is 5.8 s,
  // shown as 0:05. It is left out when the total is 0, the download is complete or the speed shows
  // as 0 B/s. Negative and NaN speeds count as 0, and a huge one is capped at the largest 64-bit
  // value.
  const std::vector<Case> table{
      {420, 1000, 100, "download  42.0% 420 B / 1 KB 100 B/s ETA 0:05\n"},
      {5'000'000, 0, 1'500'000, "download   ?   5.0 MB / 0 B 1.5 MB/s\n"},
      {1'000, 1'000, 20.7, "download 100.0% 1 KB / 1 KB 20 B/s\n"},
      {1, 3'000, 0.5, "download   0.0% 1 B / 3 KB 0 B/s\n"},
      {0, 7'200'000, 1'000, "download   0.0% 0 B / 7.2 MB 1 KB/s ETA 2:00:00\n"},
      {1, 2, -5, "download  50.0% 1 B / 2 B 0 B/s\n"},
      {1, 2, std::nan(""), "download  50.0% 1 B / 2 B 0 B/s\n"},
      {1, 2, 1e30, "download  50.0% 1 B / 2 B " + human_size(UINT64_MAX) + "/s ETA 0:00\n"},
  };
  for (const auto& c : table) {
    // Without this step the half-second limit would swallow most of the table's lines.
    now += 1s;
    EXPECT_EQ(download(c.done, c.total, c.speed), c.line);
  }
}

TEST_F(Console, StageLines) {
  EXPECT_EQ(stage("Unpacking", 0.5f), "Unpacking  50%\n");
  now += 1s;
  EXPECT_EQ(stage("Unpacking", 1.0f), "Unpacking 100%\n");
  now += 1s;
  EXPECT_EQ(stage("Verifying files", 0.004f), "Verifying files   0%\n");
}

TEST_F(Console, MessagesAlwaysPrintAndDoNotTouchTheClock) {
  EXPECT_EQ(download(1, 10, 1), "download  10.0% 1 B / 10 B 1 B/s ETA 0:09\n");
  EXPECT_EQ(print({Progress::Message{"Verifying download..."}}), "Verifying download...\n");
  EXPECT_EQ(print({Progress::Message{"again"}}), "again\n");
  EXPECT_EQ(download(2, 10, 1), "");  // the message did not reset the 500 ms
}

TEST_F(Console, DownloadAndStageShareOneHalfSecond) {
  EXPECT_NE(download(1, 10, 1), "");  // the first line prints at once
  now += 100ms;
  EXPECT_EQ(download(2, 10, 1), "");
  EXPECT_NE(stage("Verifying", 0.1f), "");  // a new stage name always prints
  now += 499ms;
  EXPECT_EQ(stage("Verifying", 0.2f), "");
  // The last download line is 599 ms old by now, but the stage line printed 499 ms ago restarted
  // the shared wait. One millisecond later exactly 500 ms have passed, which is enough.
  EXPECT_EQ(download(3, 10, 1), "");
  now += 1ms;
  EXPECT_NE(download(4, 10, 1), "");
  now += 10ms;
  EXPECT_EQ(stage("Verifying", 0.3f), "");
  EXPECT_NE(download(10, 10, 1), "");  // a completed download always prints
}

TEST_F(Console, AStageEveryTenMillisecondsPrintsTwiceASecond) {
  int lines = 0;
  for (int tick = 0; tick < 200; ++tick) {  // two seconds
    if (!stage("Checking files", static_cast<float>(tick) / 200.0f).empty()) ++lines;
    now += 10ms;
  }
  // Lines appear at 0, 500, 1000 and 1500 ms; the last tick is at 1990 ms.
  EXPECT_EQ(lines, 4);
  EXPECT_EQ(stage("Unpacking", 0.0f), "Unpacking   0%\n");
  EXPECT_EQ(stage("Checking files", 0.0f), "Checking files   0%\n");  // the name changed back
}

}  // namespace
}  // namespace quell

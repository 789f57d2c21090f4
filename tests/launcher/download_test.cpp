/*
 * Drives update_game from a manifest to an installed game, with a scripted in-process HTTP server
 * in place of the release host, and checks what the user is told, what is logged and what stays on
 * disk. The fixture holds the manifest, the install context and the package bytes; a test changes
 * these, queues answers, calls update() and then reads back the recorded events, waits and
 * requests. Waits between attempts are recorded instead of slept, so long back-offs cost no time.
 * Parameterised tables cover HTTP statuses, slow links, redirects, unknown sizes and digests, and
 * a few plain tests at the end check the helpers for time left, file name and rate.
 */
#include "launcher/install/download.hpp"

#include <fmt/format.h>

#include <gtest/gtest.h>
#include <atomic>
#include <cmath>
#include <functional>
#include <thread>

#include "launcher/install/digest.hpp"
#include "launcher/install/swap.hpp"
#include "launcher/paths.hpp"
#include "tests/support/demo_release.hpp"
#include "tests/support/game_bundle.hpp"
#include "tests/support/http_server.hpp"
#include "tests/support/scoped_log.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/support/trusted_tls.hpp"

namespace quell {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::RecordedRequest;
using test::Reply;

// Changes ASCII letters only, which is enough for a hexadecimal digest, and works on its own copy
// of the text.
std::string upper(std::string text) {
  for (auto& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

// The extra file doesn't deflate, so the package stays larger than 700,000 bytes. The tests rely
// on that: they cut and resume at offsets up to 400,000 and need bytes left after them.
test::DemoReleaseOptions big_release() {
  test::DemoReleaseOptions options;
  options.extra_files = {
      {"Quellmoor.app/Contents/Resources/world.dat", test::incompressible_bytes(700'000)}};
  return options;
}

// update_game against a local release: the package is served as
// "/pkg.zip", scripted answer by answer, and otherwise with exact ranges.
class Download : public ::testing::Test {
 protected:
  // Members are built in the order written: the log and root need `dir`, and `package` is read
  // from `release`. Keep that order when adding fields.
  test::TempDir dir;
  test::ScopedLog log{dir.path()};
  fs::path root = dir / "root";
  fs::path downloads = root / "downloads";
  test::DemoRelease release{big_release()};
  // The bytes the route serves and the ones installs are compared with, read once so that both
  // sides use the same copy.
  std::string package = test::read_file(release.package_path());
  Manifest manifest;
  // Grows over the whole test. A test that calls update() twice clears it in between, or has to
  // count from the earlier run's events.
  std::vector<Progress> events;
  // One entry for each step update_game would have slept, so the count times the step length is
  // the back-off in simulated time.
  std::vector<std::chrono::milliseconds> waits;
  std::function<void()> on_wait;  // runs after each recorded wait step
  // The last value is the number of retries after the first attempt: 4 allows 5 requests. The
  // cancel flag is shared, so a test or another thread can set it while update() runs.
  InstallContext context{std::make_shared<std::atomic<bool>>(false),
                         [this](const Progress& p) { events.push_back(p); }, 4};

  // Answers given in turn to the package requests; after them, ranges.
  std::vector<std::function<Reply(const RecordedRequest&)>> script;
  // Indexes `script` and is not reset between runs, so a second update() goes on where the first
  // stopped. With one scripted drop, the second run's request is turn 1 and gets the plain range
  // answer.
  std::size_t answered = 0;

  // The manifest starts out correct in address, digest and size. Tests then spoil or drop one of
  // these before calling update().
  void SetUp() override {
    manifest.version = "1.0";
    manifest.platforms["macos-universal"] = {release.server().url("/pkg.zip"),
                                             release.package_sha256(), package.size()};
    release.server().route("GET", "/pkg.zip", [this](const RecordedRequest& r) {
      // The turn is taken before the answer is built, so a script entry answers exactly one
      // request.
      const std::size_t turn = answered++;
      return turn < script.size() ? script[turn](r) : test::range_reply(r, package);
    });
  }

  // Runs against the current manifest and context, so changes to either must come before the call.
  // `location` is where the manifest is said to come from, which decides how relative and local
  // package addresses are treated.
  std::expected<InstallRecord, std::string> update(bool force = false,
                                                   std::string_view location = "") {
    // The last argument stands in for sleeping: it notes the step and returns at once.
    return update_game(root, manifest, location, "macos-universal", force, context,
                       [this](std::chrono::milliseconds step) {
                         waits.push_back(step);
                         // Called after the step is stored, so that waits.size() in the callback
                         // already counts the current step.
                         if (on_wait) on_wait();
                       });
  }

  // The next answer serves the range asked for but drops the connection
  // after `bytes` of its body.
  void drop_after(std::size_t bytes) {
    // `bytes` counts from the start of the range served, not of the package. After a first drop at
    // 100,000, a second drop_after(250'000) leaves a part of 350,000 bytes.
    script.push_back([this, bytes](const RecordedRequest& r) {
      Reply reply = test::range_reply(r, package);
      reply.cut_after = bytes;
      return reply;
    });
  }

  // Returns a reference into the manifest, so assigning to its url, sha256 or size changes what
  // the next update() sees.
  Platform& platform() { return manifest.platforms["macos-universal"]; }
  fs::path release_package() const { return release.package_path(); }
  // Named after the release's real digest. A test that puts another digest in the manifest gets
  // another file name and must build the path itself.
  fs::path finished() const { return downloads / package_file_name(release.package_sha256()); }
  // The unfinished download sits beside the final name with ".part" added. Tests write here before
  // update() to stand for an earlier run.
  fs::path part() const {
    fs::path p = finished();
    p += ".part";
    return p;
  }
  // Filters by path, so a request for some other address, such as the one that redirects, is not
  // counted.
  std::vector<RecordedRequest> package_requests() const {
    std::vector<RecordedRequest> out;
    for (auto& r : release.server().requests())
      if (r.path == "/pkg.zip") out.push_back(r);
    return out;
  }
  // Keeps the order in which the messages were sent, which the tests rely on when they look at a
  // message by index.
  std::vector<std::string> messages() const {
    std::vector<std::string> out;
    for (const auto& e : events)
      if (auto* m = std::get_if<Progress::Message>(&e.event)) out.push_back(m->text);
    return out;
  }
  std::vector<Progress::Download> downloads_sent() const {
    std::vector<Progress::Download> out;
    for (const auto& e : events)
      if (auto* d = std::get_if<Progress::Download>(&e.event)) out.push_back(*d);
    return out;
  }
  // Matches the whole rest of a log line: the "] " must come right before the text and the line
  // break right after it, so a longer message with the same start doesn't count.
  bool logged(std::string_view line) const {
    return log.text().find(fmt::format("] {}\n", line)) != std::string::npos;
  }
  // Installed, with the package kept byte for byte and nothing else in
  // "downloads".
  void expect_installed(const std::expected<InstallRecord, std::string>& record) {
    // A failed ASSERT here leaves this helper only; the calling test goes on with its own checks.
    ASSERT_TRUE(record) << record.error();
    EXPECT_EQ(record->version, "1.0");
    // The record read back from disk must equal the returned one, so the install was saved and not
    // merely reported.
    EXPECT_EQ(installed_version(root), record);
    EXPECT_EQ(test::read_file(finished()), package);
    // One entry means that the finished package is there and that its ".part" is gone.
    EXPECT_EQ(std::distance(fs::directory_iterator(downloads), fs::directory_iterator()), 1);
  }
};

// The plain path with nothing on disk and no failure. The other tests are variations on it, so a
// break here usually explains theirs.
TEST_F(Download, DownloadsVerifiesInstallsAndSaysEachStepInTheLogFirst) {
  auto record = update();
  expect_installed(record);
  EXPECT_EQ(messages(), (std::vector<std::string>{
                            "Downloading Quellmoor 1.0...", "Verifying download...", "Unpacking...",
                            "Checking files...", "Quellmoor 1.0 installed."}));
  for (const auto& m : messages()) EXPECT_TRUE(logged(m)) << m;
  const auto progress = downloads_sent();
  ASSERT_FALSE(progress.empty());
  // The last download event must show the full size, or a progress bar would stop short of its
  // end.
  EXPECT_EQ(progress.back().done, package.size());
  EXPECT_EQ(progress.back().total, package.size());
  EXPECT_GT(progress.back().speed, 0);
  // With no partial file there is nothing to resume, so the header must be absent, not "bytes=0-".
  EXPECT_FALSE(package_requests()[0].header("range"));
  EXPECT_FALSE(logged("server ignored the Range header; restarting the download"));
  // Stages travel as their own kind of event, apart from the messages, so they are looked for
  // separately.
  const bool verifying_stage = std::any_of(events.begin(), events.end(), [](const Progress& p) {
    auto* s = std::get_if<Progress::Stage>(&p.event);
    return s && s->name == "Verifying";
  });
  EXPECT_TRUE(verifying_stage);
}

// ---- the answer to one attempt ------------------------------------------

struct StatusCase {
  const char* name;
  std::size_t partial;  // bytes of a correct partial file before the call
  // Answers the first request only. Later requests fall back to exact ranges, so a row whose
  // status may be retried ends in an install on its second request.
  std::function<Reply(const RecordedRequest&, const std::string& package)> first;
  // The rows for final statuses allow 4 retries and still expect one request: the download stops
  // because of the status, not because attempts ran out.
  std::uint32_t retries;
  std::string error;     // "" for an install; "{url}" stands for the package URL
  std::size_t requests;  // package requests made
  std::string log;       // a line that must be in the log, or ""
  bool range_on_second;  // the second request (if any) asks for a range
};

// The body is a short text unlike the package, so taking it for package data would show in the
// size and digest.
Reply with_status(int status) {
  return Reply::text(status, "answer " + std::to_string(status));
}

// Each row is one first answer and what must follow from it. The groups are answers that deliver
// the package, partial answers whose range must fit the request, failures worth another attempt,
// and statuses that end the download at once.
const StatusCase STATUS_CASES[] = {
    {"PlainOk", 0, [](auto&, auto& p) { return Reply::text(200, p); }, 0, "", 1, "", false},
    {"OkToARangeRestarts", 1000, [](auto&, auto& p) { return Reply::text(200, p); }, 0, "", 1,
     "server ignored the Range header; restarting the download", false},
    {"PartialContentResumes", 1000, [](auto& r, auto& p) { return test::range_reply(r, p); }, 0, "",
     1, "", false},
    {"PartialContentFromAnotherOffset", 1000,
     [](auto&, auto& p) {
       // Body and header agree with each other, both starting at byte 10, but the request asked
       // for byte 1000. Appending this after the part would corrupt the file, so the attempt fails
       // and the next one asks for no range.
       Reply r = Reply::text(206, p.substr(10));
       r.headers.emplace_back("Content-Range",
                              fmt::format("bytes 10-{}/{}", p.size() - 1, p.size()));
       return r;
     },
     1, "", 2, "download attempt 1 failed: server sent an unexpected range", false},
    // A 206 to a request that asked for no range: from byte 0 it is the
    // whole body (written from the start), from elsewhere an unexpected range.
    {"PartialContentFromTheStartToAPlainRequest", 0,
     [](auto&, auto& p) {
       // The range covers the whole package, from 0 to size - 1, so it is as good as a 200 and
       // needs no retry.
       Reply r = Reply::text(206, p);
       r.headers.emplace_back("Content-Range",
                              fmt::format("bytes 0-{}/{}", p.size() - 1, p.size()));
       return r;
     },
     0, "", 1, "", false},
    {"PartialContentFromTheMiddleToAPlainRequest", 0,
     [](auto&, auto& p) {
       // Nothing is on disk yet, so a body starting at byte 10 would leave the first ten bytes
       // missing. The attempt is refused and the second request is plain again.
       Reply r = Reply::text(206, p.substr(10));
       r.headers.emplace_back("Content-Range",
                              fmt::format("bytes 10-{}/{}", p.size() - 1, p.size()));
       return r;
     },
     1, "", 2, "download attempt 1 failed: server sent an unexpected range", false},
    {"PartialContentWithoutARange", 1000,
     [](auto&, auto& p) { return Reply::text(206, p.substr(1000)); }, 0,
     "Download interrupted: server sent an unexpected range. Press the button again to resume.", 1,
     "", false},
    {"NotFoundIsFinal", 0, [](auto&, auto&) { return with_status(404); }, 4,
     "The update file is missing on the server (404): {url}", 1, "", false},
    {"RangeNotSatisfiableStartsOver", 1000, [](auto&, auto&) { return with_status(416); }, 1, "", 2,
     "download attempt 1 failed: server rejected the resume range", false},
    {"ServerErrorRetries", 1000, [](auto&, auto&) { return with_status(503); }, 1, "", 2,
     "download attempt 1 failed: server error 503", true},
    {"ServerErrorOnTheLastAttempt", 0, [](auto&, auto&) { return with_status(500); }, 0,
     "Download interrupted: server error 500. Press the button again to resume.", 1, "", false},
    {"ForbiddenIsFinal", 0, [](auto&, auto&) { return with_status(403); }, 4,
     "Update server answered 403 for {url}", 1, "", false},
    {"OtherSuccessIsFinal", 0, [](auto&, auto&) { return with_status(204); }, 4,
     "Update server answered 204 for {url}", 1, "", false},
    {"RedirectWithoutTargetIsFinal", 0, [](auto&, auto&) { return with_status(302); }, 4,
     "Update server answered 302 for {url}", 1, "", false},
};

class DownloadStatus : public Download, public ::testing::WithParamInterface<StatusCase> {};

// Plants the partial file if the row wants one, queues the row's answer and runs one update. Then
// the result, the requests and the log are checked against the row.
TEST_P(DownloadStatus, ActsOnTheAnswer) {
  const StatusCase& c = GetParam();
  // No file is written for 0. A missing part and an empty part are different states on disk, and
  // these rows mean the missing one.
  if (c.partial) test::write_file(part(), package.substr(0, c.partial));
  script.push_back([&](const RecordedRequest& r) { return c.first(r, package); });
  context.retries = c.retries;

  auto record = update();
  if (c.error.empty()) {
    expect_installed(record);
  } else {
    ASSERT_FALSE(record);
    std::string expected = c.error;
    // The server's port is known only at run time, so the table holds the marker "{url}", 5
    // characters long, and the real address goes in here.
    if (auto at = expected.find("{url}"); at != std::string::npos)
      expected.replace(at, 5, release.server().url("/pkg.zip"));
    EXPECT_EQ(record.error(), expected);
    // A failed download must not leave a game folder that could be taken for an install.
    EXPECT_FALSE(fs::exists(root / "game"));
  }
  const auto requests = package_requests();
  ASSERT_EQ(requests.size(), c.requests);
  // A part of 1000 bytes must be asked for as "bytes=1000-", the first byte not yet held. Without
  // a part the header must be absent.
  EXPECT_EQ(
      requests[0].header("range"),
      c.partial ? std::optional<std::string>(fmt::format("bytes={}-", c.partial)) : std::nullopt);
  // Whether the part survived the first answer shows here: a 503 keeps it and the second request
  // has a range, while a 416 or an unexpected range drops it.
  if (requests.size() > 1) {
    EXPECT_EQ(requests[1].header("range").has_value(), c.range_on_second);
  }
  if (!c.log.empty()) {
    EXPECT_TRUE(logged(c.log)) << log.text();
  }
}

INSTANTIATE_TEST_SUITE_P(Statuses, DownloadStatus, ::testing::ValuesIn(STATUS_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- drops, retries and cancelling --------------------------------------

TEST_F(Download, ADroppedConnectionResumesFromThePartialFile) {
  // The cut falls inside the body, so the connection ends with bytes still owed and 300,000 of
  // them already in the partial file.
  drop_after(300'000);
  auto record = update();
  expect_installed(record);
  const auto requests = package_requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].header("range"), "bytes=300000-");
  // Index 0 is the "Downloading" message, so the retry's two messages follow at 1 and 2. The bytes
  // remaining are counted against the length announced by the server.
  EXPECT_EQ(messages()[1], "Connection dropped (transfer closed with " +
                               std::to_string(package.size() - 300'000) +
                               " bytes remaining to read); resuming in 2s...");
  // Sizes are shown in decimal units: 300,000 bytes are 300 KB.
  EXPECT_EQ(messages()[2], "Resuming download at 300 KB...");
}

// With no retries a drop ends the run, but the bytes received stay. The error tells the user that
// pressing the button again goes on from there.
TEST_F(Download, WithoutRetriesTheNextRunResumes) {
  context.retries = 0;
  drop_after(400'000);
  auto first = update();
  ASSERT_FALSE(first);
  EXPECT_TRUE(first.error().starts_with("Download interrupted: ")) << first.error();
  EXPECT_TRUE(first.error().ends_with(". Press the button again to resume.")) << first.error();
  EXPECT_EQ(fs::file_size(part()), 400'000u);
  // The last attempt is not followed by a wait, since nothing comes after it.
  EXPECT_TRUE(waits.empty());
  EXPECT_FALSE(fs::exists(root / "game"));

  // The script is used up by now, so this run gets an exact range. Index 1 below is its request,
  // the first one of the second run.
  expect_installed(update());
  EXPECT_EQ(package_requests()[1].header("range"), "bytes=400000-");
}

TEST_F(Download, BodyEndingShortOfTheSizeIsRetried) {
  // The server declares and sends fewer bytes than the manifest's size.
  script.push_back(
      [&](const RecordedRequest&) { return Reply::text(200, package.substr(0, 5000)); });
  // As HTTP the 5000-byte answer is complete. It is the manifest's size that shows it as short, so
  // it must count as a failed attempt and not go on to verification.
  auto record = update();
  expect_installed(record);
  EXPECT_TRUE(logged(fmt::format("download attempt 1 failed: connection closed after 5 KB of {}",
                                 human_size(package.size()))))
      << log.text();
}

// Checks three views of the same back-off: the messages, the recorded steps and the log.
TEST_F(Download, BacksOffTwoFourEightSixteenSecondsThenGivesUp) {
  // Ten answers are more than the five requests expected, so an extra attempt would also fail and
  // show up in the count instead of succeeding.
  script.assign(10, [](const RecordedRequest&) { return with_status(503); });
  auto record = update();
  ASSERT_FALSE(record);
  EXPECT_EQ(record.error(),
            "Download interrupted: server error 503. Press the button again to resume.");
  EXPECT_EQ(package_requests().size(), 5u);
  std::vector<std::string> dropped;
  for (const auto& m : messages())
    if (m.starts_with("Connection dropped")) dropped.push_back(m);
  // Four messages for five failures: the last failure has no wait to announce and becomes the
  // returned error.
  EXPECT_EQ(dropped, (std::vector<std::string>{
                         "Connection dropped (server error 503); resuming in 2s...",
                         "Connection dropped (server error 503); resuming in 4s...",
                         "Connection dropped (server error 503); resuming in 8s...",
                         "Connection dropped (server error 503); resuming in 16s..."}));
  // The wait is cut into steps of 100 ms so that a cancel is noticed quickly: 30 s make 300 steps.
  EXPECT_EQ(waits, std::vector<std::chrono::milliseconds>(300, 100ms));  // 2+4+8+16 s
  for (int n = 1; n <= 5; ++n)
    EXPECT_TRUE(logged(fmt::format("download attempt {} failed: server error 503", n)));
}

// The wait doubles up to 16 s and stays there. Six retries give 7 requests and 2 + 4 + 8 + 16 + 16
// + 16 = 62 s, which is 620 steps.
TEST_F(Download, MoreRetriesWaitSixteenSecondsEach) {
  context.retries = 6;
  script.assign(10, [](const RecordedRequest&) { return with_status(502); });
  ASSERT_FALSE(update());
  EXPECT_EQ(package_requests().size(), 7u);
  EXPECT_EQ(waits.size(), (2u + 4 + 8 + 16 + 16 + 16) * 10);
}

TEST_F(Download, CancelDuringTheWaitEndsWithinOneStepAndTheNextRunResumes) {
  drop_after(200'000);
  // Sets the flag at the fifth step, half a second into the first wait of 2 s. A sixth step or a
  // second request would mean that the flag was seen too late.
  on_wait = [this] {
    if (waits.size() == 5) context.cancel->store(true);
  };
  auto record = update();
  ASSERT_FALSE(record);
  EXPECT_EQ(record.error(), "Cancelled.");
  EXPECT_EQ(waits.size(), 5u);
  EXPECT_EQ(package_requests().size(), 1u);
  EXPECT_EQ(fs::file_size(part()), 200'000u);

  // The same flag serves the next run, which would end at once with "Cancelled." if it stayed set.
  context.cancel->store(false);
  expect_installed(update());
  EXPECT_EQ(package_requests()[1].header("range"), "bytes=200000-");
}

TEST_F(Download, CancelWhileReceivingKeepsThePartForNextTime) {
  // Sends 16 KiB every 50 ms, so the body takes about two seconds or more and the watching thread
  // has time to cancel in the middle.
  script.push_back([&](const RecordedRequest& r) {
    Reply reply = test::range_reply(r, package);
    reply.chunk_size = 16 * 1024;
    reply.chunk_delay = 50ms;
    return reply;
  });
  // Lets the watcher leave its loop when update() returns before any byte was written; otherwise
  // the join below would wait for ever.
  std::atomic<bool> stop_watching = false;
  std::thread pause([&] {  // the window's pause control, once bytes arrive
    std::error_code ec;
    // On an error file_size returns the largest value, which is also above 0. The check of `ec` is
    // what keeps a file that doesn't exist yet from looking like received bytes.
    while (!stop_watching && !(fs::file_size(part(), ec) > 0 && !ec))
      std::this_thread::sleep_for(5ms);
    context.cancel->store(true);
  });
  const auto started = std::chrono::steady_clock::now();
  auto record = update();
  stop_watching = true;
  pause.join();
  ASSERT_FALSE(record);
  // This text differs from the plain "Cancelled." of a cancel during a wait or before the first
  // request, because the transfer was interrupted here.
  EXPECT_EQ(record.error(), "Cancelled. The download will resume next time.");
  EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);  // far from the whole slow body
  // How much arrived depends on timing, so the size is read from disk and the next request is
  // compared with it.
  const auto kept = fs::file_size(part());
  EXPECT_GT(kept, 0u);
  EXPECT_LT(kept, package.size());

  // Safe to clear only after the join: the watcher sets the flag as its last act and could
  // otherwise set it again.
  context.cancel->store(false);
  expect_installed(update());
  EXPECT_EQ(package_requests()[1].header("range"), fmt::format("bytes={}-", kept));
}

TEST_F(Download, CancelBeforeTheFirstAttemptSendsNothing) {
  // The flag is looked at before the first request as well, so a run cancelled early makes no
  // traffic.
  context.cancel->store(true);
  auto record = update();
  ASSERT_FALSE(record);
  EXPECT_EQ(record.error(), "Cancelled.");
  EXPECT_TRUE(package_requests().empty());
}

TEST_F(Download, TransportFailureIsRetriedWithTheClientsText) {
  // Nothing listens on this port, so the connection itself fails and no HTTP status ever arrives.
  // That counts as a dropped connection and is retried.
  platform().url = fmt::format("http://127.0.0.1:{}/pkg.zip", test::closed_port());
  context.retries = 1;
  auto record = update();
  ASSERT_FALSE(record);
  EXPECT_TRUE(record.error().starts_with("Download interrupted: ")) << record.error();
  EXPECT_NE(record.error().find("127.0.0.1"), std::string::npos) << record.error();
  // One retry means one wait of 2 s, in 20 steps.
  EXPECT_EQ(waits.size(), 20u);
}

// ---- slow links and redirects ----------------------------------------------

// A reply serving the range asked for, `piece` bytes at a time with `pause`
// before each.
Reply paced(const RecordedRequest& r, std::string_view content, std::size_t piece,
            std::chrono::milliseconds pause) {
  // The range is honoured first and the pacing added after, so a resumed request can be slowed in
  // the same way as a fresh one.
  Reply reply = test::range_reply(r, content);
  reply.chunk_size = piece;
  reply.chunk_delay = pause;
  return reply;
}

struct SlowCase {
  const char* name;
  std::size_t piece;  // bytes sent at a time by every answer of the attempts below
  std::chrono::milliseconds pause;
  // Requests beyond this number find the script used up and get the normal fast answer.
  std::size_t paced_answers;  // answers sent so; the rest at full speed
  std::uint32_t retries;
  bool installed;
  // Requests expected in all. The test also reads it as a sign of failure: more than one means
  // that the first attempt was dropped.
  std::size_t requests;
};

class SlowLink : public Download, public ::testing::WithParamInterface<SlowCase> {};

// The test's floor: 100,000 bytes/s over each 0.4 s (the launcher's: 1 KiB/s
// over each minute). A trickle under it is a dropped connection, resumed by
// the retry rules; a link above it, however slow, is left to finish.
TEST_P(SlowLink, UnderTheFloorForAWindowIsADroppedConnection) {
  const SlowCase& c = GetParam();
  // Much higher and shorter than the default, so that a trickle is recognised within half a second
  // instead of a minute.
  context.speed_floor = {100'000, 400ms};
  context.retries = c.retries;
  for (std::size_t i = 0; i < c.paced_answers; ++i)
    script.push_back(
        [this, &c](const RecordedRequest& r) { return paced(r, package, c.piece, c.pause); });
  const auto started = std::chrono::steady_clock::now();
  auto record = update();
  // At 20 bytes/s the package would take more than nine hours, so ending within 10 s shows that
  // the floor cut the transfer off.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
  const std::string dropped = "download attempt 1 failed: transfer too slow: ";
  if (c.installed) {
    expect_installed(record);
  } else {
    ASSERT_FALSE(record);
    EXPECT_TRUE(record.error().starts_with("Download interrupted: transfer too slow: "))
        << record.error();
    EXPECT_TRUE(record.error().ends_with(" bytes/s. Press the button again to resume."))
        << record.error();
  }
  EXPECT_EQ(package_requests().size(), c.requests);
  // The log must name a slow transfer exactly when there was a second request; the link above the
  // floor must not leave such a line.
  EXPECT_EQ(log.text().find("] " + dropped) != std::string::npos, c.requests > 1) << log.text();
  // After an install the part is gone and this is skipped. It therefore applies to the row that
  // fails twice, whose second request must go on from the bytes kept.
  if (c.requests > 1 && fs::exists(part())) {
    // The trickled bytes are kept and asked for no more.
    EXPECT_TRUE(package_requests()[1].header("range").has_value());
  }
}

// One byte every 50 ms is 20 bytes/s, far under the floor of 100,000. 32 KiB every 40 ms is about
// 819,000 bytes/s, above it, so that row has to finish with no retries at all.
const SlowCase SLOW_CASES[] = {
    {"trickle_then_full_speed", 1, 50ms, 1, 4, true, 2},
    {"trickle_every_time", 1, 50ms, 3, 1, false, 2},
    {"slow_but_above_the_floor", 32 * 1024, 40ms, 1, 0, true, 1},
};

INSTANTIATE_TEST_SUITE_P(Links, SlowLink, ::testing::ValuesIn(SLOW_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// The other slow-link tests set a floor of their own, so the values a caller gets by default are
// pinned here.
TEST_F(Download, TheDefaultFloorIsOneKibibytePerSecondOverAMinute) {
  EXPECT_EQ(InstallContext{}.speed_floor.bytes_per_second, 1024u);
  EXPECT_EQ(InstallContext{}.speed_floor.window, 60s);
}

struct RefusedCase {
  const char* name;
  bool from_tls;       // the package address is https; else plain http
  const char* target;  // where the redirect points: "plain" (the release's http server) or a URL
};

class RefusedRedirect : public Download, public ::testing::WithParamInterface<RefusedCase> {};

// A redirect the client may not follow stops the download at once, says
// why and keeps nothing from being retried: no "press the button again".
TEST_P(RefusedRedirect, StopsTheDownloadForSafety) {
  const RefusedCase& c = GetParam();
  test::TrustedTls tls;
  const std::string plain_package = release.server().url("/pkg.zip");
  // The word "plain" stands for the release server's package, whose port isn't known when the
  // table is written.
  const std::string target = std::string(c.target) == "plain" ? plain_package : c.target;
  // Picks the server that sends the redirect; its scheme decides which addresses may be followed
  // and so what the error says.
  test::HttpServer& first = c.from_tls ? *tls : release.server();
  first.reply("/redirected.zip", Reply::redirect(target, 302));
  platform().url = first.url("/redirected.zip");

  auto record = update();
  ASSERT_FALSE(record);
  EXPECT_EQ(record.error(),
            fmt::format("The download was stopped for safety: refused to follow a redirect to {} "
                        "(only {} addresses are followed here).",
                        target, c.from_tls ? "https" : "http and https"));
  // The context still allows 4 retries, so no wait and a single request show that a refusal is
  // final.
  EXPECT_TRUE(waits.empty());
  // In the https row the target is this very package on the plain server, and it must not have
  // been asked for.
  EXPECT_TRUE(package_requests().empty());
  EXPECT_EQ(first.count("/redirected.zip"), 1u);
  EXPECT_FALSE(fs::exists(root / "game"));
}

// One row steps down from https to http, the other leaves HTTP for a local file. A start over
// plain http may go to http or https but to nothing else.
const RefusedCase REFUSED_CASES[] = {
    {"https_to_http", true, "plain"},
    {"http_to_file", false, "file:///etc/passwd"},
};

INSTANTIATE_TEST_SUITE_P(Redirects, RefusedRedirect, ::testing::ValuesIn(REFUSED_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- what is already on the disk ----------------------------------------

TEST_F(Download, AFinishedPackageWithTheRightDigestIsReused) {
  // The manifest may write its digest in capitals. The file name and the comparison must both
  // ignore the case, or the package on disk would not be found or would be rejected.
  platform().sha256 = upper(release.package_sha256());
  test::write_file(finished(), package);
  auto record = update();
  expect_installed(record);
  EXPECT_TRUE(package_requests().empty());
  // There is no "Verifying download..." here: the finished file is checked before it is reused,
  // and the run goes straight on to unpacking.
  EXPECT_EQ(messages(), (std::vector<std::string>{
                            "Downloading Quellmoor 1.0...", "Using the already downloaded package.",
                            "Unpacking...", "Checking files...", "Quellmoor 1.0 installed."}));
}

TEST_F(Download, AFinishedPackageWithAnotherDigestIsDownloadedAgain) {
  // The name is right but the content is not, so the name alone must not be enough for reuse.
  test::write_file(finished(), "not the package");
  expect_installed(update());
  EXPECT_EQ(package_requests().size(), 1u);
}

TEST_F(Download, APartialFileOfTheWholeSizeIsCheckedWithoutARequest) {
  // All the bytes are there under the unfinished name, as when a run ends between the last byte
  // and the check. A range from the end would have nothing to ask for, so the file goes straight
  // to verification.
  test::write_file(part(), package);
  expect_installed(update());
  EXPECT_TRUE(package_requests().empty());
}

TEST_F(Download, APartialFileLongerThanTheSizeStartsOver) {
  // A part larger than the manifest's size can't be a beginning of this package, so it is given up
  // and the request is plain.
  test::write_file(part(), package + "trailing junk");
  expect_installed(update());
  ASSERT_EQ(package_requests().size(), 1u);
  EXPECT_FALSE(package_requests()[0].header("range"));
}

// The partial file is too long to resume, so no range is asked for; a 206
// from byte 0 replaces it rather than going on after its end.
TEST_F(Download, APartialFileLongerThanTheSizeIsReplacedByA206FromTheStart) {
  test::write_file(part(), package + "left over from another release");
  script.push_back([&](const RecordedRequest&) {
    Reply r = Reply::text(206, package);
    // The range starts at 0 and so matches the plain request. Writing after the old bytes, or
    // leaving their tail in place, would fail the byte comparison in expect_installed.
    r.headers.emplace_back("Content-Range",
                           fmt::format("bytes 0-{}/{}", package.size() - 1, package.size()));
    return r;
  });
  expect_installed(update());
  EXPECT_FALSE(package_requests()[0].header("range"));
}

// The partial file goes away between its measuring and the answer: the
// resumed body has nothing to go after, so the next attempt starts over.
TEST_F(Download, APartialFileGoneBeforeTheAnswerIsRetriedFromTheStart) {
  test::write_file(part(), package.substr(0, 1000));
  // The handler runs once the request with its range is on the way, which puts the removal exactly
  // between measuring the part and receiving the answer.
  script.push_back([&](const RecordedRequest& r) {
    fs::remove(part());
    return test::range_reply(r, package);
  });
  context.retries = 1;
  expect_installed(update());
  const auto requests = package_requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].header("range"), "bytes=1000-");
  // The part is gone, so the retry measures nothing and asks for the whole package.
  EXPECT_FALSE(requests[1].header("range"));
  EXPECT_TRUE(logged(
      "download attempt 1 failed: the partial download disappeared before it could be resumed"))
      << log.text();
}

TEST_F(Download, AfterAnInstallDownloadsHoldsOnlyTheNewPackage) {
  // Both names have the form that package files get, one finished and one partial, but with other
  // digests.
  test::write_file(downloads / "quellmoor-0000000000000000.zip", "an older package");
  test::write_file(downloads / "quellmoor-1111111111111111.zip.part", "a stray part");
  test::write_file(downloads / "leftovers" / "inside", "a folder");
  auto record = update();
  // expect_installed doesn't fit here: it wants a single entry in "downloads", and the folder
  // stays as a second one.
  ASSERT_TRUE(record) << record.error();
  EXPECT_EQ(installed_version(root), record);
  EXPECT_EQ(test::read_file(finished()), package);
  EXPECT_FALSE(fs::exists(downloads / "quellmoor-0000000000000000.zip"));
  EXPECT_FALSE(fs::exists(downloads / "quellmoor-1111111111111111.zip.part"));
  // Only the launcher's own files go: a folder stays, whatever its name.
  EXPECT_EQ(test::read_file(downloads / "leftovers" / "inside"), "a folder");
}

TEST_F(Download, UpToDateInstallationIsLeftAlone) {
  ASSERT_TRUE(update());
  // Drops the first install's messages so that the list below holds the second run's alone.
  events.clear();
  auto again = update();
  ASSERT_TRUE(again);
  EXPECT_EQ(messages(), std::vector<std::string>{"Quellmoor 1.0 is up to date."});
  // Still the one request of the first install; the second run sends nothing.
  EXPECT_EQ(package_requests().size(), 1u);

  // Forcing reinstalls the same version but doesn't download it again, because the kept package
  // still has the right digest.
  auto forced = update(true);
  ASSERT_TRUE(forced);
  EXPECT_EQ(messages().back(), "Quellmoor 1.0 installed.");
  // The events weren't cleared before the forced run: index 0 is the earlier "up to date" message,
  // 1 is "Downloading" and 2 is this one.
  EXPECT_EQ(messages()[2], "Using the already downloaded package.");
}

// ---- sources, sizes and failures ----------------------------------------

TEST_F(Download, LocalPackagesAreCopiedWithTheirSizeAsTotal) {
  for (const std::string& url :
       {release.package_path().string(), "file://" + release.package_path().string()}) {
    SCOPED_TRACE(url);
    // Without this the second round would find the version installed and copy nothing.
    fs::remove_all(root);
    events.clear();
    platform().url = url;
    // With no size in the manifest, the total in the progress events has to come from the local
    // file itself.
    platform().size = 0;
    // The manifest's location is given as a local path, since a manifest from the web may not name
    // local files.
    expect_installed(update(false, (dir / "manifest.json").string()));
    EXPECT_EQ(downloads_sent().back().total, package.size());
    EXPECT_EQ(downloads_sent().back().done, package.size());
  }
  EXPECT_TRUE(package_requests().empty());
}

TEST_F(Download, MissingLocalPackageSaysSo) {
  // The system's reason is passed on with the path, and no retry text is added: waiting doesn't
  // make a missing file appear.
  platform().url = (dir / "nowhere.zip").string();
  auto record = update(false, (dir / "manifest.json").string());
  ASSERT_FALSE(record);
  EXPECT_EQ(record.error(), fmt::format("Can't open {}: No such file or directory",
                                        (dir / "nowhere.zip").string()));
}

TEST_F(Download, AManifestFromTheWebMayNotNameALocalFile) {
  platform().url = release.package_path().string();
  // The package file exists and would install; it is the manifest's web address that makes the
  // local path unacceptable.
  auto record = update(false, release.manifest_url());
  ASSERT_FALSE(record);
  EXPECT_NE(record.error().find("may only name http:// or https:// packages"), std::string::npos)
      << record.error();
  EXPECT_FALSE(fs::exists(part()));
}

TEST_F(Download, RelativePackageUrlsFollowTheManifest) {
  // Resolved against the manifest's address, this must give the "/pkg.zip" route; any other path
  // would not reach the scripted package.
  platform().url = "pkg.zip";
  expect_installed(update(false, release.manifest_url()));
}

// A manifest size of 0: the size is unknown, and the whole body counts,
// however it ends; a part is resumed as with a size; the progress total is
// the Content-Length plus the part resumed, or 0 without one.
struct SizeZeroCase {
  const char* name;
  // Takes the base class because the derived one isn't declared yet; the rows cast to SizeZero to
  // reach the members it opens up.
  std::function<void(Download& t)> prepare;
  // Its length is also the number of requests expected, and an empty entry means a request without
  // a range.
  std::vector<std::optional<std::string>> ranges;  // asked for, request by request
  bool total_known;                                // the last Download event's total
};

// The whole body, or the range asked for, ended by closing the connection
// instead of a Content-Length.
Reply close_delimited(const RecordedRequest& r, const std::string& package) {
  // Without a length the client can't tell how much is still to come, so the end of the connection
  // is the end of the body.
  Reply reply = test::range_reply(r, package);
  reply.close_delimited = true;
  return reply;
}

// Makes some protected members of the fixture public, so that the lambdas in the table, which are
// not members, can use them.
class SizeZero : public Download, public ::testing::WithParamInterface<SizeZeroCase> {
 public:
  using Download::drop_after;
  using Download::package;
  using Download::part;
  using Download::script;
};

TEST_P(SizeZero, DownloadsTheWholeBodyResumesAndInstalls) {
  const SizeZeroCase& c = GetParam();
  platform().size = 0;
  // Made before the row prepares its state, because a row may put a partial file here before
  // update() has run.
  fs::create_directories(downloads);
  c.prepare(*this);
  expect_installed(update());
  const auto requests = package_requests();
  ASSERT_EQ(requests.size(), c.ranges.size());
  for (std::size_t i = 0; i < requests.size(); ++i)
    EXPECT_EQ(requests[i].header("range"), c.ranges[i]) << i;
  ASSERT_FALSE(downloads_sent().empty());
  EXPECT_EQ(downloads_sent().back().done, package.size());
  // An unknown total is reported as 0, even though the bytes done still reach the full size.
  EXPECT_EQ(downloads_sent().back().total, c.total_known ? package.size() : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, SizeZero,
    ::testing::Values(
        SizeZeroCase{"WithAContentLength", [](Download&) {}, {std::nullopt}, true},
        SizeZeroCase{"WithoutAContentLength",
                     [](Download& t) {
                       static_cast<SizeZero&>(t).script.push_back([&t](const RecordedRequest& r) {
                         return close_delimited(r, static_cast<SizeZero&>(t).package);
                       });
                     },
                     {std::nullopt},
                     false},
        SizeZeroCase{"DroppedAndResumed",
                     [](Download& t) { static_cast<SizeZero&>(t).drop_after(300'000); },
                     {std::nullopt, "bytes=300000-"},
                     true},
        SizeZeroCase{"DroppedAndResumedWithoutAContentLength",
                     [](Download& t) {
                       auto& z = static_cast<SizeZero&>(t);
                       // The first answer announces its length and is cut, and the second has
                       // none. The last event's total must be 0, so the length learned from the
                       // first answer is not carried over.
                       z.drop_after(300'000);
                       z.script.push_back([&z](const RecordedRequest& r) {
                         return close_delimited(r, z.package);
                       });
                     },
                     {std::nullopt, "bytes=300000-"},
                     false},
        SizeZeroCase{"ResumedFromAnEarlierRun",
                     [](Download& t) {
                       auto& z = static_cast<SizeZero&>(t);
                       // For the resumed 206 the length covers only the bytes after 400,000. The
                       // total has to add the part back to come out as the package size.
                       test::write_file(z.part(), z.package.substr(0, 400'000));
                     },
                     {"bytes=400000-"},
                     true}),
    [](const auto& info) { return std::string(info.param.name); });

// Without a size, a body that says it is larger than any release is
// refused at its head: nothing is written, and asking again gets the same.
TEST_F(Download, ASizeOfZeroStillRefusesMoreThanAnyRelease) {
  platform().size = 0;
  script.push_back([](const RecordedRequest&) {
    Reply reply;
    // One byte over the limit, announced but not sent: the refusal has to come from the header
    // alone.
    reply.declared_length = MAX_PACKAGE_SIZE + 1;
    return reply;
  });
  auto record = update();
  ASSERT_FALSE(record);
  EXPECT_EQ(record.error(),
            fmt::format("The update's package is {}, more than any release of the game; it was "
                        "not downloaded.",
                        human_size(MAX_PACKAGE_SIZE + 1)));
  EXPECT_EQ(package_requests().size(), 1u);
  EXPECT_FALSE(fs::exists(part()));
}

TEST_F(Download, AWrongDigestDeletesTheDownloadAndInstallsNothing) {
  // A digest of valid length that doesn't match, written in capitals. The log is expected to quote
  // it as the manifest has it.
  const std::string wrong(64, 'A');
  platform().sha256 = wrong;
  auto record = update();
  ASSERT_FALSE(record);
  EXPECT_EQ(record.error(),
            "Download failed verification (sha256 mismatch). It was deleted; try again, and if it "
            "keeps failing the release is broken.");
  EXPECT_TRUE(
      logged(fmt::format("sha256 mismatch: expected {}, got {}", wrong, release.package_sha256())));
  // The division binds tighter than the "+=", so the suffix is added to the full path. The name
  // comes from the wrong digest, since that is the one the manifest carried.
  EXPECT_FALSE(fs::exists(downloads / package_file_name(wrong) += ".part"));
  EXPECT_FALSE(fs::exists(root / "game"));
  // No staging folder either: the check comes before unpacking, so nothing of a bad package is
  // extracted.
  EXPECT_FALSE(fs::exists(root / "game.staging"));
}

// The package's digest is taken while it is written. Whatever way the
// bytes came (fresh, resumed within a run or across runs, restarted, a
// part already whole, a local copy), the digest checked is the digest of
// the file as a fresh read would give it: a wrong manifest digest shows it
// in the log line. A damaged part left by an earlier run is read, not
// trusted.
struct DigestCase {
  const char* name;
  std::function<void(Download& t, const fs::path& part, const std::string& package)> prepare;
  // Builds what should be on disk when the check runs, which is not always the release's package:
  // a damaged part stays damaged.
  std::function<std::string(const std::string& package)> file;  // the whole file checked
};

std::string same(const std::string& package) {
  return package;
}

// Hashes the bytes in one go from memory, as the reference for a digest that the download builds
// up piece by piece.
std::string sha_of(std::string_view bytes) {
  Sha256 digest;
  digest.add(bytes.data(), bytes.size());
  return digest.finish();
}

class DownloadDigest : public Download, public ::testing::WithParamInterface<DigestCase> {
 public:
  using Download::drop_after;
  using Download::platform;
  using Download::script;
  using Download::release_package;
};

TEST_P(DownloadDigest, IsTheDigestOfTheWholeFile) {
  // 6 + 58 characters make the 64 of a SHA-256 digest. It matches none of the rows, so each run
  // fails verification and logs the digest it computed.
  const std::string wrong = "abcdef" + std::string(58, '0');
  platform().sha256 = wrong;
  // part() can't be used: it is named after the real digest, while this run's file is named after
  // the wrong one, with "abcdef0000000000" in it.
  fs::path part = downloads / package_file_name(wrong);
  part += ".part";
  fs::create_directories(downloads);
  GetParam().prepare(*this, part, package);
  auto record = update();
  ASSERT_FALSE(record);
  EXPECT_TRUE(record.error().starts_with("Download failed verification")) << record.error();
  // The log line must hold this digest. A mismatch alone would prove little, as the manifest's
  // digest is wrong in each row.
  const std::string got = sha_of(GetParam().file(package));
  EXPECT_TRUE(logged(fmt::format("sha256 mismatch: expected {}, got {}", wrong, got)))
      << log.text();
  EXPECT_FALSE(fs::exists(part));
  EXPECT_FALSE(fs::exists(root / "game"));
}

INSTANTIATE_TEST_SUITE_P(
    Ways, DownloadDigest,
    ::testing::Values(
        DigestCase{"Fresh", [](auto&, auto&, auto&) {}, same},
        DigestCase{"ResumedAfterTwoDrops",
                   [](Download& t, auto&, auto&) {
                     static_cast<DownloadDigest&>(t).drop_after(100'000);
                     // Counted from the resumed range: the first drop leaves 100,000 bytes, the
                     // second 350,000, and a third request brings the rest. The digest has to run
                     // on across both joins.
                     static_cast<DownloadDigest&>(t).drop_after(250'000);
                   },
                   same},
        DigestCase{"ResumedFromAnEarlierRun",
                   [](auto&, auto& part, auto& p) { test::write_file(part, p.substr(0, 400'000)); },
                   same},
        DigestCase{"DamagedPartFromAnEarlierRun",
                   [](auto&, auto& part, auto& p) {
                     std::string first = p.substr(0, 400'000);
                     // Flips one bit inside the 400,000 bytes kept. The size is unchanged and the
                     // resume works as usual, so only the digest can show the damage.
                     first[123'456] ^= 0x20;
                     test::write_file(part, first);
                   },
                   [](auto& p) {
                     std::string whole = p;
                     // The same bit in the expected file: the resumed bytes are good and the
                     // damage from the part is still there.
                     whole[123'456] ^= 0x20;
                     return whole;
                   }},
        DigestCase{"RangeAnsweredWithTheWhole",
                   [](Download& t, auto& part, auto& p) {
                     // The part makes the client ask for a range, but the answer is a 200 with
                     // everything. Any digest already begun over the junk must be started afresh
                     // along with the file.
                     test::write_file(part, "junk that the 200 replaces");
                     static_cast<DownloadDigest&>(t).script.push_back(
                         [&p](const RecordedRequest&) { return Reply::text(200, p); });
                   },
                   same},
        DigestCase{"WholePartAlreadyThere",
                   [](auto&, auto& part, auto& p) { test::write_file(part, p); }, same},
        DigestCase{"PartLongerThanTheSize",
                   [](auto&, auto& part, auto& p) { test::write_file(part, p + "more"); }, same},
        DigestCase{"LocalCopy",
                   [](Download& t, auto&, auto&) {
                     // A copy from disk makes no request, yet its digest must be taken and checked
                     // in the same way.
                     auto& d = static_cast<DownloadDigest&>(t);
                     d.platform().url = d.release_package().string();
                   },
                   same}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Download, ABodyPastTheSizeStopsThere) {
  script.push_back([&](const RecordedRequest&) {
    // The server sends 300,000 bytes more than the manifest's size. The file must end at that
    // size, which expect_installed checks byte for byte, and the surplus is not an error.
    return Reply::text(200, package + test::incompressible_bytes(300'000));
  });
  expect_installed(update());
}

TEST_F(Download, FullDiskAndUnwritableFoldersGiveTheirMessages) {
  // A full disk is shown with a file-size limit (file_size_limit_test): a
  // link to /dev/full in place of the partial file is no longer written
  // through.
  fs::create_directories(downloads);
  // Opening the part must not follow a link, so the open fails with the system's link error and
  // nothing is written to the target.
  fs::create_symlink("/dev/full", part());
  auto full = update();
  ASSERT_FALSE(full);
  EXPECT_EQ(full.error(),
            fmt::format("Can't write {}: Too many levels of symbolic links", part().string()));
  // Local file errors are final: another attempt would meet the same link, so the 4 retries are
  // left unused.
  EXPECT_EQ(package_requests().size(), 1u);  // not retried
  fs::remove(part());

  fs::remove_all(downloads);
  // A plain file has the folder's name, so the folder can't be made and the run ends there.
  test::write_file(downloads, "a file where the folder goes");
  auto blocked = update();
  ASSERT_FALSE(blocked);
  EXPECT_TRUE(blocked.error().starts_with(fmt::format("Can't create {}: ", downloads.string())))
      << blocked.error();

  // The blocking file has to go first, since the next line creates the same path as a folder.
  fs::remove(downloads);
  fs::create_directories(part());  // a folder where the partial file goes
  auto unwritable = update();
  ASSERT_FALSE(unwritable);
  EXPECT_EQ(unwritable.error(), fmt::format("Can't write {}: Is a directory", part().string()));
  EXPECT_FALSE(fs::exists(root / "game"));
}

TEST_F(Download, AReleaseWithoutThisPlatformSaysSo) {
  // Calls update_game directly because update() always asks for the macOS build.
  auto record = update_game(root, manifest, "", "windows-x64", false, context);
  ASSERT_FALSE(record);
  EXPECT_EQ(record.error(), "This release (1.0) has no build for windows-x64.");
  // The platform is looked up before anything is created, so even the install root is missing.
  EXPECT_FALSE(fs::exists(root));
}

// ---- the small helpers --------------------------------------------------

TEST(TimeLeft, MinutesOrHoursFromTheRemainingBytes) {
  // Columns are done, total, bytes per second and the text. Hours appear from 3600 s on, and
  // fractions are cut: 1000 / 3 is 333 s, "5:33". There is no text when nothing is left, when done
  // is past the total (the unsigned difference would wrap), when the speed is under 1 or when it
  // is not a number. The largest total must end in 15 seconds: rounded up to a double it would be
  // one second more, so the value has to be held at the 64-bit maximum.
  const std::vector<std::tuple<std::uint64_t, std::uint64_t, double, std::optional<std::string>>>
      table{{0, 59, 1.0, "0:59"},           {0, 125, 1.0, "2:05"},
            {0, 3599, 1.0, "59:59"},        {0, 3600, 1.0, "1:00:00"},
            {0, 3725, 1.0, "1:02:05"},      {0, 360'000'000, 1.0, "100000:00:00"},
            {100, 100, 50.0, std::nullopt}, {200, 100, 50.0, std::nullopt},
            {0, 100, 0.99, std::nullopt},   {0, 100, std::nan(""), std::nullopt},
            {0, 1000, 3.0, "5:33"},         {0, UINT64_MAX, 1.0, "5124095576030431:00:15"}};
  for (const auto& [done, total, speed, text] : table)
    EXPECT_EQ(time_left(done, total, speed), text) << done << " " << total << " " << speed;
}

TEST(PackageFileName, FirstSixteenCharactersLowerCased) {
  // The characters after the sixteenth don't matter for the name, and the lower case makes both
  // spellings of a digest lead to the same file.
  EXPECT_EQ(package_file_name("ABCDEF0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF0123456789"),
            "quellmoor-abcdef0123456789.zip");
}

TEST(DownloadRate, SmoothedOrAverageSinceTheStart) {
  // The times are made up from this one point, so the results don't depend on how fast the test
  // runs.
  const auto t0 = std::chrono::steady_clock::now();
  DownloadState state(1000, t0);
  EXPECT_FALSE(state.add(500, t0 + 50ms));                                 // too soon for an event
  // No speed has been measured yet, so the rate is the average since the start.
  EXPECT_DOUBLE_EQ(download_rate(state, state.done, t0 + 500ms), 1000.0);  // 500 B in 0.5 s
  // A negative elapsed time is treated as one millisecond, 500 B / 0.001 s, which avoids a
  // negative rate or a division by zero.
  EXPECT_DOUBLE_EQ(download_rate(state, state.done, t0 - 1s), 500'000.0);  // clock went back
  // The 500 bytes added too early for an event still count: together with these they make the 1000
  // B of the first measurement.
  EXPECT_TRUE(state.add(500, t0 + 100ms));
  EXPECT_DOUBLE_EQ(state.speed, 10'000.0);  // 1000 B in 0.1 s, the first measurement
  EXPECT_TRUE(state.add(2000, t0 + 200ms));
  // 2000 B in the last 0.1 s are 20,000 bytes/s. The old speed keeps four fifths of the weight,
  // giving 12,000, so one burst doesn't make the display jump.
  EXPECT_DOUBLE_EQ(state.speed, 0.8 * 10'000 + 0.2 * 20'000);
  // Once a speed is measured it is used as it stands. An average over the 10 s would be 3000 B /
  // 10 s = 300 bytes/s.
  EXPECT_DOUBLE_EQ(download_rate(state, state.done, t0 + 10s), state.speed);
}

}  // namespace
}  // namespace quell

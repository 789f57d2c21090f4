// The demo release tool that the README's main job starts: it prints where
// its manifest is and serves it until it is stopped.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "launcher/file_io.hpp"
#include "launcher/manifest_source.hpp"
#include "launcher/process.hpp"
#include "tests/support/run_process.hpp"

namespace quell {
namespace {

#ifdef QUELL_DEMO_RELEASE_BIN

// Reads the child's output until a whole line starting with `prefix`;
// the rest of that line, or "" when the output ends first.
std::string read_until(int fd, std::string_view prefix) {
  std::string text;
  char buffer[256];
  for (;;) {
    const auto at = text.find(prefix);
    if (at != std::string::npos && (at == 0 || text[at - 1] == '\n')) {
      const auto end = text.find('\n', at);
      if (end != std::string::npos)
        return text.substr(at + prefix.size(), end - at - prefix.size());
    }
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) return {};
    text.append(buffer, static_cast<std::size_t>(n));
  }
}

TEST(DemoReleaseTool, PrintsItsManifestAndServesUntilStopped) {
  int out[2];
  ASSERT_TRUE(test::cloexec_pipe(out));
  UniqueFd reader(out[0]);
  auto child = spawn(Command{QUELL_DEMO_RELEASE_BIN, {"--version", "7.1.0"}, {}, {}},
                     Streams{NULL_DEVICE, out[1], INHERIT});
  ::close(out[1]);
  ASSERT_TRUE(child) << child.error();

  const std::string url = read_until(reader.get(), "manifest: ");
  ASSERT_TRUE(url.starts_with("http://127.0.0.1:")) << url;
  auto fetched = fetch_manifest(url);
  ASSERT_TRUE(fetched) << fetched.error();
  EXPECT_EQ(fetched->manifest.version, "7.1.0");
  EXPECT_GT(fetched->manifest.platforms.at("macos-universal").size, 0u);

  ::kill(child->id(), SIGTERM);
  EXPECT_EQ(child->wait(), 0);
}

#endif

}  // namespace
}  // namespace quell

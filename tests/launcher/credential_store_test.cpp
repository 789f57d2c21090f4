#include "launcher/accounts/credential_store.hpp"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "launcher/paths.hpp"
#include "tests/support/refusing_keyring.hpp"
#include "tests/support/run_process.hpp"
#include "tests/support/scoped_log.hpp"
#include "tests/support/temp_dir.hpp"

namespace quell {
namespace {

using test::TempDir;

// ---- the probe child ------------------------------------------------------
//
// libsecret keeps its bus connection for the life of the process, so the
// cases that need another bus (or none) run this test program again as a
// child with QUELL_CREDENTIAL_PROBE set. The child does only the probe,
// before any test starts, and exits.
//   "choose": choose the store for a normal run and print its name, then
//             what a keychain store answers in this process.
//   "read:<id>": print the keychain store's secret for the id.
void run_probe(std::string_view mode) {
  if (mode == "choose") {
    open_log();
    auto store = choose_credential_store(false);
    std::printf("store: %s\n", std::string(store->name()).c_str());
    auto got = KeychainStore{}.get("probe");
    std::printf("keychain get: %s\n", got ? "ok" : got.error().c_str());
    close_log();
  } else if (mode.starts_with("read:")) {
    if (auto installed = install_keychain_backend(); !installed) {
      std::printf("install failed: %s\n", installed.error().c_str());
      return;
    }
    auto got = KeychainStore{}.get(mode.substr(5));
    if (!got)
      std::printf("error: %s\n", got.error().c_str());
    else
      std::printf("secret: %s\n", *got ? (*got)->c_str() : "(none)");
  }
}

const bool probe_child = [] {
  if (const char* mode = std::getenv("QUELL_CREDENTIAL_PROBE")) {
    run_probe(mode);
    std::fflush(stdout);
    std::exit(0);
  }
  return false;
}();

test::ProcessResult run_probe_child(std::string mode,
                                    std::map<std::string, std::optional<std::string>> env = {}) {
  env["QUELL_CREDENTIAL_PROBE"] = std::move(mode);
  test::ProcessOptions options;
  options.env = std::move(env);
  return test::run_process({test::own_executable()}, options);
}

// ---- the same behaviour from every store ------------------------------------

// Ids unique to this process, removed again after each test, so tests that
// run at the same time against one Secret Service never meet.
std::string unique_id(std::string_view what) {
  static std::atomic<int> counter{0};
  return "test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + "-" +
         std::string(what);
}

// A store of each kind, made in place. The fallback store stands over a
// keychain that refuses every secret, so everything it keeps is in memory.
template <class Store>
Store make_store() {
  return Store{};
}
template <>
FallbackStore make_store<FallbackStore>() {
  return FallbackStore(std::make_shared<test::RefusingKeyring>());
}

template <class Store>
class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if constexpr (std::is_same_v<Store, KeychainStore>) {
      auto installed = install_keychain_backend();
      ASSERT_TRUE(installed) << "no Secret Service: " << installed.error()
                             << " (run the tests under scripts/with-test-services.sh)";
    }
  }
  void TearDown() override {
    for (const auto& id : used_) (void)store_.remove(id);
  }
  std::string id(std::string_view what) { return used_.emplace_back(unique_id(what)); }

  Store store_ = make_store<Store>();
  std::vector<std::string> used_;
};

class StoreNames {
 public:
  template <class T>
  static std::string GetName(int) {
    if constexpr (std::is_same_v<T, MemoryStore>) return "Memory";
    if constexpr (std::is_same_v<T, FallbackStore>) return "FallbackOverARefusingKeychain";
    return "Keychain";
  }
};

using Stores = ::testing::Types<MemoryStore, KeychainStore, FallbackStore>;
TYPED_TEST_SUITE(StoreTest, Stores, StoreNames);

TYPED_TEST(StoreTest, NeverSetIsNoneAndDeletingItSucceeds) {
  const auto id = this->id("never");
  auto got = this->store_.get(id);
  ASSERT_TRUE(got) << got.error();
  EXPECT_FALSE(got->has_value());
  EXPECT_TRUE(this->store_.remove(id));
  EXPECT_TRUE(this->store_.remove(id));
}

TYPED_TEST(StoreTest, SetReplacesAndDeleteRemoves) {
  const auto a = this->id("a"), b = this->id("b");
  ASSERT_TRUE(this->store_.set(a, "first"));
  ASSERT_TRUE(this->store_.set(b, "other"));
  ASSERT_TRUE(this->store_.set(a, "second  with spaces, ünïcode \u20ac"));
  EXPECT_EQ(this->store_.get(a).value(), "second  with spaces, ünïcode \u20ac");
  EXPECT_EQ(this->store_.get(b).value(), "other");

  ASSERT_TRUE(this->store_.remove(a));
  EXPECT_EQ(this->store_.get(a).value(), std::nullopt);
  EXPECT_EQ(this->store_.get(b).value(), "other");
}

TYPED_TEST(StoreTest, KeepsSecretsByteForByte) {
  // An empty secret is answered as stored (the book reads it as none), and
  // a secret is never cut at a NUL.
  const auto empty = this->id("empty"), nul = this->id("nul");
  ASSERT_TRUE(this->store_.set(empty, ""));
  ASSERT_TRUE(this->store_.set(nul, std::string("ab\0cd", 5)));
  EXPECT_EQ(this->store_.get(empty).value(), std::optional<std::string>(""));
  EXPECT_EQ(this->store_.get(nul).value(), std::optional<std::string>(std::string("ab\0cd", 5)));
}

TYPED_TEST(StoreTest, ServesSeveralThreadsAtOnce) {
  constexpr int kThreads = 4, kRounds = 5;
  std::vector<std::string> ids;
  for (int t = 0; t < kThreads; ++t) ids.push_back(this->id("thread" + std::to_string(t)));
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int r = 0; r < kRounds; ++r) {
        const std::string secret = "secret-" + std::to_string(t) + "-" + std::to_string(r);
        if (!this->store_.set(ids[t], secret)) ++failures;
        auto got = this->store_.get(ids[t]);
        if (!got || *got != secret) ++failures;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(failures.load(), 0);
}

// ---- the fallback to memory -------------------------------------------------

// A keychain that refuses a secret does not lose it: the fallback keeps it
// in memory for this run, reads it from there before the keychain (whose
// copy may be an earlier run's), drops it once the keychain takes a secret
// again, and deletes in both.
TEST(FallbackStore, KeepsWhatTheKeychainRefusesInMemoryForThisRun) {
  TempDir home;
  test::ScopedLog log(home.path());
  auto keychain = std::make_shared<test::RefusingKeyring>();
  keychain->hold("a1", "earlier-run");
  FallbackStore store(keychain);
  EXPECT_EQ(store.name(), "system keyring");

  EXPECT_EQ(store.set("a1", "refused-secret"), Kept::ForThisRun);
  EXPECT_EQ(store.get("a1").value(), "refused-secret");
  EXPECT_EQ(keychain->held("a1"), "earlier-run");
  const std::string text = log.text();
  EXPECT_NE(text.find("] credential store: the system keyring refused the secret of a1 (" +
                      std::string(test::RefusingKeyring::REFUSAL) +
                      "); kept in memory for this run\n"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("refused-secret"), std::string::npos) << "the secret reached the log";

  keychain->refuse(false);
  EXPECT_EQ(store.set("a1", "accepted-secret"), Kept::InStore);
  EXPECT_EQ(keychain->held("a1"), "accepted-secret");
  keychain->hold("a1", "changed-in-the-keychain");
  EXPECT_EQ(store.get("a1").value(), "changed-in-the-keychain") << "no stale copy in memory";

  keychain->refuse(true);
  ASSERT_EQ(store.set("a1", "refused-again"), Kept::ForThisRun);
  ASSERT_TRUE(store.remove("a1"));
  EXPECT_EQ(store.get("a1").value(), std::nullopt);
  EXPECT_EQ(keychain->held("a1"), std::nullopt);
}

// ---- the keychain store and its installation ---------------------------------

TEST(KeychainStore, ItemsOutliveTheProcessThatSetThem) {
  ASSERT_TRUE(install_keychain_backend());
  KeychainStore store;
  EXPECT_EQ(store.name(), "system keyring");
  const auto id = unique_id("shared");
  ASSERT_TRUE(store.set(id, "kept-in-the-keyring"));
  const auto child = run_probe_child("read:" + id);
  (void)store.remove(id);
  EXPECT_EQ(child.out, "secret: kept-in-the-keyring\n") << child.err;
}

TEST(CredentialStoreChoice, RunsThatLeaveNoTraceUseMemory) {
  EXPECT_EQ(choose_credential_store(true)->name(), "memory (not saved)");
  EXPECT_EQ(choose_credential_store(false)->name(), "system keyring");
}

TEST(CredentialStoreChoice, FallsBackToMemoryWithoutASecretService) {
  TempDir home;
  const auto child = run_probe_child(
      "choose", {{"HOME", home.path().string()},
                 {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (home / "no-bus").string()}});
  ASSERT_EQ(child.status, 0) << child.err;
  // The installation's error is libsecret's own text, and a keychain store
  // in that process answers the same text instead of reaching a bus.
  const std::string error = "Could not connect: No such file or directory";
  EXPECT_EQ(child.out, "store: memory (not saved)\nkeychain get: " + error + "\n");
  const std::string log = test::read_file(home / "Library/Logs/QuellMoor/launcher.log");
  EXPECT_NE(
      log.find("] credential store unavailable (" + error + "); sign-ins won't be remembered\n"),
      std::string::npos)
      << log;
}

}  // namespace
}  // namespace quell

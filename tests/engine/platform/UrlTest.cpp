#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "ScopedEnv.h"
#include "engine/core/Trace.h"
#include "engine/platform/Url.h"
#include "support/EngineTest.h"

namespace pel::test {
namespace {
namespace fs = std::filesystem;

// True once this process has no child at all, running or not reaped.
bool NoChildLeft() {
  siginfo_t info{};
  // With WNOHANG the call succeeds while a child is still running, so only ECHILD means there is
  // none.
  return waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) < 0 && errno == ECHILD;
}

// True while this process has a child that has not been reaped (WNOWAIT leaves it as it is).
bool HasUnreapedChild() {
  siginfo_t info{};
  // A child that is still running gives 0 with si_pid 0, so this turns true only once a child has
  // exited and waits to be reaped.
  return waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid != 0;
}

class UrlTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    bin_ = fs::path(dataDir_) / "bin";
    fs::create_directory(bin_);
  }
  // A stand-in launcher on PATH that writes how many arguments it got and the first one.
  void InstallLauncher() {
    fs::path script = bin_ / "xdg-open";
    // The script writes args.tmp and then renames it, so a test that sees the args file sees it
    // complete. It calls mv by its full path because PATH holds only this folder. printf repeats
    // its format, giving the count and the first argument a line each.
    std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > \"" << (bin_ / "args.tmp").string()
                          << "\" && /bin/mv \"" << (bin_ / "args.tmp").string() << "\" \"" << Args().string() << "\"\n";
    fs::permissions(script, fs::perms::owner_all);
  }
  fs::path Args() const { return bin_ / "args"; }
  // Tests the condition before the first frame and returns false once the time is up. The short
  // sleep between frames lets the child process get on.
  bool FramesUntil(const std::function<bool()>& done, double seconds = 10) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      Frames(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
  }

  fs::path bin_;
  ScopedEnv noBrowser_{"PELMORA_NO_BROWSER", nullptr};
  ScopedTraceCapture trace_;
};

TEST_F(UrlTest, OnlyHttpAndHttpsAddressesWithAHostAreOpened) {
  InstallLauncher();
  ScopedEnv path("PATH", bin_.c_str());
  const char* refused[] = {"",
                           "ftp://pelmora.example/file",
                           "file:///etc/passwd",
                           "javascript:alert(1)",
                           "--help",
                           "https://",
                           "http:///no-host",
                           "https://pelmora.example/a b",
                           "https://pelmora.example/\nsecond",
                           "mailto:someone@pelmora.example"};
  for (const char* url : refused) EXPECT_FALSE(OpenUrl(url)) << url;
  EXPECT_EQ(trace_.Count("url"), 0);
  // Each refused address logs its own line, ten in all, and leaves no trace record.
  EXPECT_EQ(log_->Count("[Url] refused"), static_cast<int>(std::size(refused)));
  Frames(3);
  EXPECT_FALSE(fs::exists(Args()));
}

TEST_F(UrlTest, TheUrlIsHandedToTheLauncherAsOneArgumentWithoutAShellAndTheLauncherIsReaped) {
  InstallLauncher();
  ScopedEnv path("PATH", bin_.c_str());
  fs::path pwned = fs::path(dataDir_) / "pwned";
  // The upper-case scheme must be accepted. If a shell ever evaluated the address, touch would
  // create the pwned file; ${IFS} takes the place of a space, which would get the address refused.
  const std::string url = "HTTPS://pelmora.example/terms?a=1&b=$(touch${IFS}" + pwned.string() + ");c=`id`|x";
  ASSERT_TRUE(OpenUrl(url));

  ASSERT_TRUE(FramesUntil([&] { return fs::exists(Args()) && !HasUnreapedChild(); }))
      << "the launcher did not run, or was left unreaped";
  std::ifstream in(Args());
  std::string count, arg;
  std::getline(in, count);
  std::getline(in, arg);
  EXPECT_EQ(count, "1");
  EXPECT_EQ(arg, url);
  EXPECT_FALSE(fs::exists(pwned));

  auto records = trace_.OfKind("url");
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].Text("url"), url);
  EXPECT_EQ(records[0].Text("launched"), "true");
  EXPECT_TRUE(log_->Contains("[Url] opening " + url));
}

TEST_F(UrlTest, WithoutALauncherItReturnsFalseAndSaysWhy) {
  ScopedEnv path("PATH", bin_.c_str());  // an empty folder
  EXPECT_FALSE(OpenUrl("https://pelmora.example/privacy"));
  EXPECT_TRUE(log_->Contains("[Url] could not start xdg-open for https://pelmora.example/privacy"));
  // An accepted address is traced even when the launcher cannot start, unlike a refused one.
  auto records = trace_.OfKind("url");
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].Text("launched"), "false");
}

TEST_F(UrlTest, WithNoBrowserSetTheUrlIsOnlyLoggedAndTraced) {
  InstallLauncher();
  ScopedEnv path("PATH", bin_.c_str());
  ScopedEnv noBrowser("PELMORA_NO_BROWSER", "1");
  // True although nothing is launched: with the setting on, a valid address counts as handled.
  EXPECT_TRUE(OpenUrl("https://pelmora.example/privacy"));
  Frames(5);
  // Gives a launcher started by mistake time to write its file before the test looks for it.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(fs::exists(Args()));
  EXPECT_FALSE(HasUnreapedChild());
  auto records = trace_.OfKind("url");
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].Text("url"), "https://pelmora.example/privacy");
  EXPECT_EQ(records[0].Text("launched"), "false");
  EXPECT_TRUE(log_->Contains("https://pelmora.example/privacy"));
}

// What the game tells the player: every address that could not be opened, once, whether the
// launcher could not start or ended with a failure (xdg-open's 3: no browser at all). Asking
// whether an address failed takes nothing from that queue, and reads the address's last launch.
TEST_F(UrlTest, AddressesThatCouldNotBeOpenedAreHandedOnceToWhoeverTellsThePlayer) {
  struct Case {
    const char* launcher;  // the launcher's script body; null: none on the PATH
    bool fails;
  };
  const Case cases[] = {{nullptr, true}, {"exit 3", true}, {"kill -9 $$", true}, {"exit 0", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.launcher ? c.launcher : "no launcher");
    fs::remove(bin_ / "xdg-open");
    if (c.launcher) {
      std::ofstream(bin_ / "xdg-open") << "#!/bin/sh\n" << c.launcher << "\n";
      fs::permissions(bin_ / "xdg-open", fs::perms::owner_all);
    }
    ScopedEnv path("PATH", bin_.c_str());
    const std::string url = "https://pelmora.example/privacy";
    EXPECT_EQ(OpenUrl(url), c.launcher != nullptr);
    EXPECT_EQ(UrlOpenFailed(url), c.launcher == nullptr) << "a launch that started has not failed yet";
    ASSERT_TRUE(FramesUntil([] { return NoChildLeft(); })) << "the launcher is reaped";
    Frames(1);
    EXPECT_EQ(UrlOpenFailed(url), c.fails);
    EXPECT_EQ(UrlOpenFailed(url), c.fails) << "asking takes nothing";
    EXPECT_EQ(TakeUrlFailures(), c.fails ? std::vector<std::string>{url} : std::vector<std::string>{});
    EXPECT_TRUE(TakeUrlFailures().empty()) << "taken once";
  }
  EXPECT_FALSE(UrlOpenFailed("https://pelmora.example/terms")) << "never opened";

  // A slow launcher that fails after the address was opened again by a working one: the
  // failure is handed on, but the address's last launch went well.
  std::ofstream(bin_ / "xdg-open") << "#!/bin/sh\nif [ -e '" << (bin_ / "once").string()
                                   << "' ]; then exit 0; fi\n: > '" << (bin_ / "once").string()
                                   << "'\n/bin/sleep 0.3\nexit 3\n";
  ScopedEnv path("PATH", bin_.c_str());
  const std::string url = "https://pelmora.example/rating";
  ASSERT_TRUE(OpenUrl(url));
  ASSERT_TRUE(FramesUntil([&] { return fs::exists(bin_ / "once"); }));
  ASSERT_TRUE(OpenUrl(url));
  ASSERT_TRUE(FramesUntil([] { return NoChildLeft(); }));
  Frames(1);
  EXPECT_FALSE(UrlOpenFailed(url));
  EXPECT_EQ(TakeUrlFailures(), std::vector<std::string>{url});
  EXPECT_TRUE(log_->Contains("[Url] xdg-open could not open https://pelmora.example/privacy (exit status 3)"));
}

}  // namespace
}  // namespace pel::test

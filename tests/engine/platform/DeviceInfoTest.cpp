/*
 * Checks what DeviceInfo reports: the app's identifier and version, the unique device identifier,
 * and the host's name and model. The app tests differ only in where the runtime looks for
 * resources, which their fixtures choose by overriding virtual methods. The identifier tests write
 * machine-id files into the data folder, name them to DeviceInfo through IdWithFiles and compare
 * the results, within one run and across Restart. DeviceInfo is reached through static calls, so a
 * test that needs a second runtime ends the first one before making it.
 */
#include <gtest/gtest.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <fstream>

#include "engine/platform/DeviceInfo.h"
#include "support/EngineTest.h"

namespace pel::test {
namespace {
namespace fs = std::filesystem;

// True for exactly 32 lower-case hex digits. isxdigit also accepts 'A' to 'F', hence the second
// check, and the casts matter because the ctype functions are undefined for negative char values.
bool IsId128(const std::string& s) {
  if (s.size() != 32) return false;
  for (char c : s)
    if (!std::isxdigit(static_cast<unsigned char>(c)) || std::isupper(static_cast<unsigned char>(c))) return false;
  return true;
}

// Gives the line without its newline, or an empty string when the file is missing or empty,
// because getline then leaves nothing in the string.
std::string ReadFirstLine(const fs::path& file) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  return line;
}

class DeviceInfoTest : public EngineTest {
 protected:
  std::string ResourceArea() override { return "platform"; }
  // A machine-id file of our own, so the test does not depend on the host's.
  std::string MachineIdFile(const std::string& name, const std::string& content) {
    fs::path file = fs::path(dataDir_) / name;
    // The temporary stream closes at the end of this statement, so the content is on disk before
    // the path is handed out.
    std::ofstream(file) << content;
    return file.string();
  }
  std::string IdWithFiles(std::vector<std::string> files) {
    // A new list has to take effect within the same run: the tests call this several times and
    // expect the answer to follow the latest files.
    DeviceInfo::SetMachineIdFiles(std::move(files));
    return DeviceInfo::UniqueIdentifier();
  }
};

TEST_F(DeviceInfoTest, AppIdentifierAndVersionComeFromTheAppSettings) {
  EXPECT_EQ(DeviceInfo::AppIdentifier(), "com.pelmora.game");
  EXPECT_EQ(DeviceInfo::AppVersion(), "1.0.0");
}

class DeviceInfoCustomApp : public DeviceInfoTest {
  std::string ResourceArea() override { return "platform/custom-app"; }
};

TEST_F(DeviceInfoCustomApp, AnotherAppResourceGivesItsOwnIdentifierAndVersion) {
  EXPECT_EQ(DeviceInfo::AppIdentifier(), "com.pelmora.test-build");
  EXPECT_EQ(DeviceInfo::AppVersion(), "2.3.4");
}

class DeviceInfoNoApp : public DeviceInfoTest {
  RuntimeOptions Options() override {
    // Only the resource roots differ from the base options, so a failure here can come from
    // nothing but the missing resource.
    RuntimeOptions o = DeviceInfoTest::Options();
    o.resourceRoots = {dataDir_};  // an empty folder: no App.json anywhere
    return o;
  }
};

TEST_F(DeviceInfoNoApp, AMissingAppResourceIsLoggedWithItsPathAndReadsEmpty) {
  EXPECT_EQ(DeviceInfo::AppIdentifier(), "");
  EXPECT_EQ(DeviceInfo::AppVersion(), "");
  EXPECT_EQ(log_->CountLevel(LogLevel::Error), 1);  // loaded once, not once per call
  EXPECT_TRUE(log_->Contains("App.json"));
}

TEST_F(DeviceInfoTest, TheIdentifierIsAStableAppSpecificDigestOfTheMachineId) {
  const std::string machineA = "0123456789abcdef0123456789abcdef";
  const std::string machineB = "fedcba9876543210fedcba9876543210";
  // This file ends in a newline and machineB's does not; both forms must be accepted.
  std::string a = IdWithFiles({MachineIdFile("mid-a", machineA + "\n")});
  EXPECT_TRUE(IsId128(a)) << a;
  EXPECT_NE(a, machineA);
  EXPECT_EQ(DeviceInfo::UniqueIdentifier(), a);

  std::string b = IdWithFiles({MachineIdFile("mid-b", machineB)});
  EXPECT_TRUE(IsId128(b)) << b;
  EXPECT_NE(b, a);

  // The same machine id gives the same identifier in a later run.
  std::string fileA = MachineIdFile("mid-a", machineA + "\n");
  Restart();
  EXPECT_EQ(IdWithFiles({fileA}), a);
  // The device-id file belongs to the random fallback, so a usable machine id must not create it.
  EXPECT_FALSE(fs::exists(fs::path(dataDir_) / "device-id"));
}

TEST_F(DeviceInfoTest, UnusableMachineIdFilesAreSkippedInOrder) {
  const std::string machine = "00112233445566778899aabbccddeeff";
  std::string expected = IdWithFiles({MachineIdFile("good", machine)});
  std::string missing = (fs::path(dataDir_) / "absent").string();
  // Five unusable entries stand before the good one. Accepting the zeros, or digesting the
  // capitals as they stand, would give something other than the expected identifier.
  std::string got = IdWithFiles({missing, MachineIdFile("empty", ""), MachineIdFile("unset", "uninitialized\n"),
                                 MachineIdFile("zeros", std::string(32, '0')),
                                 MachineIdFile("upper", "00112233445566778899AABBCCDDEEFF"),
                                 MachineIdFile("good2", machine + "\n")});
  EXPECT_EQ(got, expected);
}

TEST_F(DeviceInfoTest, WithoutAMachineIdARandomIdIsMadeOnceAndKeptInTheDataFolder) {
  std::vector<std::string> none = {(fs::path(dataDir_) / "absent").string()};
  std::string first = IdWithFiles(none);
  EXPECT_TRUE(IsId128(first)) << first;
  EXPECT_EQ(ReadFirstLine(fs::path(dataDir_) / "device-id"), first);
  Restart();
  EXPECT_EQ(IdWithFiles(none), first);

  // Another data folder is another installation.
  runtime_.reset();
  std::string other = MakeTempDir("pelmora-device-");
  {
    RuntimeOptions o = Options();
    o.dataDir = other;
    Runtime second(o);
    DeviceInfo::SetMachineIdFiles(none);
    std::string second_id = DeviceInfo::UniqueIdentifier();
    EXPECT_TRUE(IsId128(second_id));
    EXPECT_NE(second_id, first);
  }
  fs::remove_all(other);
  runtime_ = std::make_unique<Runtime>(Options());
}

TEST_F(DeviceInfoTest, TheHostsMachineIdIsUsedButNeverShownAsItIs) {
  std::string host = ReadFirstLine("/etc/machine-id");
  if (host.empty()) host = ReadFirstLine("/var/lib/dbus/machine-id");
  if (host.empty()) GTEST_SKIP() << "this host keeps no machine id";
  std::string id = DeviceInfo::UniqueIdentifier();
  EXPECT_TRUE(IsId128(id)) << id;
  EXPECT_NE(id, host);
  EXPECT_FALSE(fs::exists(fs::path(dataDir_) / "device-id"));
}

TEST_F(DeviceInfoTest, AnOverridePinsTheIdentifierEvenWhenEmptyUntilClearedOrTheRunEnds) {
  std::string machine = IdWithFiles({MachineIdFile("mid", "0123456789abcdef0123456789abcdef")});
  // An empty override still counts as one, so "no override" cannot be represented by an empty
  // string.
  DeviceInfo::OverrideUniqueIdentifier("");
  EXPECT_EQ(DeviceInfo::UniqueIdentifier(), "");
  DeviceInfo::OverrideUniqueIdentifier("pinned-id");
  EXPECT_EQ(DeviceInfo::UniqueIdentifier(), "pinned-id");
  DeviceInfo::ClearUniqueIdentifierOverride();
  EXPECT_EQ(DeviceInfo::UniqueIdentifier(), machine);
  DeviceInfo::OverrideUniqueIdentifier("pinned-id");
  Restart();
  EXPECT_NE(DeviceInfo::UniqueIdentifier(), "pinned-id");
}

TEST_F(DeviceInfoTest, NameAndModelAreTheHostsNameAndItsSystemAndMachine) {
  // Zero-filled and passed one byte short, so the name stays terminated even if gethostname cuts
  // it.
  char host[256] = {};
  ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
  EXPECT_EQ(DeviceInfo::DeviceName(), host);
  utsname u{};
  ASSERT_EQ(uname(&u), 0);
  std::string model = DeviceInfo::DeviceModel();
  EXPECT_TRUE(model.ends_with(std::string(" ") + u.machine)) << model;
  std::ifstream osRelease("/etc/os-release");
  for (std::string line; std::getline(osRelease, line);) {
    if (!line.starts_with("PRETTY_NAME=\"")) continue;
    // The prefix is 13 characters and the closing quote one more: PRETTY_NAME="Debian" has 20, and
    // 20 - 14 leaves the 6 of Debian. On a host without such a line only the machine suffix above
    // is checked.
    std::string pretty = line.substr(13, line.size() - 14);
    EXPECT_EQ(model, pretty + " " + u.machine);
  }
}

}  // namespace
}  // namespace pel::test

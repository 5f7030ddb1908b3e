// A bounded mutation run over every kind of JSON the game reads: each shipped file is mutated
// (members deleted, values of the wrong type, huge and overflowing numbers, deep nesting, long
// lists, huge strings, and byte-level damage), put in front of the game's resources, and the
// game loads it and runs its frames. Each mutant runs in a child process with a time limit
// (two at a time), with a data folder of its own,
// so a crash or a hang is counted against its kind instead of ending the run. The seed and the
// counts are fixed: the same mutants every run.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/app/InputScript.h"
#include "engine/core/Debug.h"
#include "engine/core/JsonText.h"
#include "engine/core/Resources.h"
#include "engine/core/Runtime.h"
#include "engine/core/Template.h"
#include "engine/platform/Prefs.h"
#include "game/flow/LaunchRequest.h"
#include "game/flow/Manager.h"
#include "game/hints/StageHint.h"
#include "sdk/core/VantuSDKConfig.h"
#include "services/GameConfig.h"
#include "support/EngineTest.h"
#include "support/Files.h"

namespace pel::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::ordered_json;

constexpr std::uint64_t kSeed = 20261224;
constexpr int kMutantsPerKind = 10;
constexpr int kByteMutantsPerKind = 3;  // of those, damaged as bytes rather than as JSON
constexpr int kChildrenAtOnce = 2;
constexpr auto kMutantTimeLimit = std::chrono::seconds(30);

// How a mutant is used: the file it replaces, and what of the game reads it.
enum class Use { LaunchLevel, Template, Menu, Loaders, Script };
struct Kind {
  const char* name;
  const char* resource;  // under the resource roots; empty for scripts
  Use use;
};
const Kind kKinds[] = {
    {"level template", "Levels/Level01.json", Use::LaunchLevel},
    {"object template", "Prefabs/Line.json", Use::Template},
    {"world", "Worlds/World1.json", Use::LaunchLevel},
    {"play scene", "Scenes/1.json", Use::LaunchLevel},
    {"menu scene", "Scenes/0.json", Use::Menu},
    {"settings", "Settings/PlayScene.json", Use::Loaders},
    {"tuning settings", "PelmoraSetting.json", Use::Loaders},
    {"game config", "Vantu/GameConfig.json", Use::Loaders},
    {"hint table", "Vantu/Hint/StageHint.json", Use::Loaders},
    {"localization", "Localization/en.json", Use::Menu},
    {"SDK configuration", "VantuSDKConfig.json", Use::Loaders},
    {"input script", "", Use::Script},
};

const char* const kScript =
    "{\"frame\":1,\"op\":\"down\",\"x\":360,\"y\":900}\n"
    "{\"frame\":2,\"op\":\"move\",\"wx\":-1.5,\"wy\":2.0}\n"
    "{\"frame\":3,\"op\":\"up\",\"x\":420,\"y\":860}\n"
    "{\"frame\":4,\"op\":\"press\",\"path\":\"Canvas/Panel/Button\"}\n"
    "{\"frame\":5,\"op\":\"key\",\"key\":\"escape\"}\n"
    "{\"frame\":6,\"op\":\"focus\",\"value\":false}\n"
    "{\"frame\":7,\"op\":\"away\",\"seconds\":30}\n"
    "{\"frame\":8,\"op\":\"quit\"}\n";

std::string ShippedText(const Kind& kind) {
  if (!*kind.resource) return kScript;
  for (auto& root : Resources::DefaultRoots())
    if (fs::exists(fs::path(root) / kind.resource)) return ReadFile(fs::path(root) / kind.resource);
  return {};
}

class Mutator {
 public:
  explicit Mutator(std::uint64_t seed) : rng_(seed) {}

  std::size_t Below(std::size_t n) { return n ? std::uniform_int_distribution<std::size_t>(0, n - 1)(rng_) : 0; }

  // One change to the document's structure; the text it is written as.
  std::string Structural(ordered_json doc) {
    std::vector<ordered_json*> nodes;
    Collect(doc, nodes);
    ordered_json* at = nodes[Below(nodes.size())];
    std::string deep;
    switch (Below(7)) {
      case 0:  // a member or element deleted
        if (at->is_object() && !at->empty()) {
          auto it = at->begin();
          std::advance(it, static_cast<std::ptrdiff_t>(Below(at->size())));
          at->erase(it.key());
        } else if (at->is_array() && !at->empty()) {
          at->erase(Below(at->size()));
        } else {
          *at = nullptr;
        }
        break;
      case 1: {  // a value of the wrong type
        const ordered_json wrong[] = {"text", true, nullptr, ordered_json::object(), ordered_json::array(), 7, -1, 0.5};
        *at = wrong[Below(std::size(wrong))];
        break;
      }
      case 2: {  // a huge or overflowing number
        const char* const huge[] = {"1e999",
                                    "-1e999",
                                    "1e308",
                                    "-1e308",
                                    "9223372036854775807",
                                    "18446744073709551615",
                                    "-9223372036854775808",
                                    "2147483648",
                                    "-2147483649",
                                    "1e-320",
                                    "3.4e39"};
        deep = huge[Below(std::size(huge))];
        *at = "@@PLACE@@";
        break;
      }
      case 3: {  // deep nesting
        const std::size_t depth = 200 + Below(3000);
        deep = std::string(depth, '[') + "1" + std::string(depth, ']');
        *at = "@@PLACE@@";
        break;
      }
      case 4: {  // a long list
        ordered_json item = at->is_array() && !at->empty() ? (*at)[0] : *at;
        ordered_json list = ordered_json::array();
        const std::size_t n = 2000 + Below(8000);
        for (std::size_t i = 0; i < n; ++i) list.push_back(item);
        *at = std::move(list);
        break;
      }
      case 5:  // a huge string
        *at = std::string(200'000 + Below(800'000), 'x');
        break;
      default: {  // a number where text was, text where a number was
        if (at->is_number()) *at = at->dump();
        else if (at->is_string()) *at = static_cast<double>(Below(1000)) - 500.5;
        else *at = ordered_json::array({*at, *at});
      }
    }
    std::string text = doc.dump(1);
    if (!deep.empty()) {
      const auto place = text.find("\"@@PLACE@@\"");
      if (place != std::string::npos) text.replace(place, 11, deep);
    }
    return text;
  }

  // Damage to the bytes: flips, cuts, inserts, a truncation.
  std::string Bytes(std::string text) {
    const int edits = 1 + static_cast<int>(Below(6));
    for (int e = 0; e < edits && !text.empty(); ++e) {
      const std::size_t at = Below(text.size());
      switch (Below(4)) {
        case 0: text[at] = static_cast<char>(Below(256)); break;
        case 1: text.erase(at, 1 + Below(40)); break;
        case 2: {
          std::string junk;
          for (std::size_t i = 0, n = 1 + Below(16); i < n; ++i) junk += static_cast<char>(Below(256));
          text.insert(at, junk);
          break;
        }
        default: text.resize(at);
      }
    }
    return text;
  }

 private:
  static void Collect(ordered_json& j, std::vector<ordered_json*>& out) {
    out.push_back(&j);
    if (j.is_object() || j.is_array())
      for (auto& child : j) Collect(child, out);
  }
  std::mt19937_64 rng_;
};

// A mutant of a script: one line changed as JSON, or the whole text damaged as bytes.
std::string MutateScript(Mutator& m, bool bytes) {
  if (bytes) return m.Bytes(kScript);
  std::vector<std::string> lines;
  std::istringstream in(kScript);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  const std::size_t pick = m.Below(lines.size());
  lines[pick] = m.Structural(ordered_json::parse(lines[pick]));
  // A line of the script is one line of text.
  for (char& c : lines[pick])
    if (c == '\n') c = ' ';
  std::string out;
  for (auto& l : lines) out += l + "\n";
  return out;
}

enum class Outcome { Ran, Crashed, Hung, Unexplained };

class MutantResources : public EngineTest {
 protected:
  void SetUp() override {
    modDir_ = MakeTempDir("pelmora-mutant-");
    EngineTest::SetUp();
    runtime_.reset();  // each mutant's game runs in a child of its own
  }
  void TearDown() override {
    EngineTest::TearDown();
    std::error_code ec;
    fs::remove_all(modDir_, ec);
  }

  // The child: the game with the mutant in front of its resources. Exit 0 when it ran, 3 when
  // the mutant is not JSON and nothing was logged about it.
  [[noreturn]] void RunChild(const Kind& kind, const std::string& text, const std::string& modDir) {
    ScopedLogCapture log;
    bool explained = true;
    if (kind.use == Use::Script) {
      auto parsed = InputScript::Parse(text, "mutant.jsonl");
      nlohmann::json probe;
      std::string why;
      bool allJson = true;
      std::istringstream in(text);
      for (std::string line; std::getline(in, line);)
        if (line.find_first_not_of(" \t\r") != std::string::npos && !ReadJson(line, "", probe, why)) allJson = false;
      if (!allJson && parsed.ok()) explained = false;
      std::fflush(stdout);
      _exit(explained ? 0 : 3);
    }
    RuntimeOptions o = Options();
    // A small screen: the frames are drawn all the same, at a fraction of the cost.
    o.screenWidth = 90;
    o.screenHeight = 160;
    o.dataDir = modDir + "/data";
    o.resourceRoots = Resources::DefaultRoots();
    o.resourceRoots.insert(o.resourceRoots.begin(), modDir);
    {
      Runtime rt(o);
      if (kind.use != Use::Menu) LaunchRequest::Set({1, false});
      Prefs::SetInt("ISPRIVACY", 0);
      rt.LoadSceneNow(0);
      rt.RunFrames(2);
      if (kind.use == Use::Template) {
        const std::string path = std::string(kind.resource).substr(0, std::string(kind.resource).size() - 5);
        if (auto tpl = Template::Load(path)) Instantiate(*tpl);
        rt.RunFrames(1);
      }
      if (kind.use == Use::Loaders) {
        if (Manager* m = Manager::Instance()) m->OpenScoreURL();
        Pelmora::GameConfig::Inst();
        VantuSDKConfig::Instance();
        StageHint::Load();
        rt.RunFrames(1);
      }
      nlohmann::json probe;
      std::string why;
      if (!ReadJson(text, kind.resource, probe, why) && !log->Contains(kind.resource)) explained = false;
    }
    std::fflush(stdout);
    _exit(explained ? 0 : 3);
  }

  // Runs the mutants of one kind, a few children at a time; their outcomes in order.
  std::vector<Outcome> RunMutants(const Kind& kind, const std::vector<std::string>& texts) {
    struct Running {
      pid_t pid;
      std::size_t index;
      std::chrono::steady_clock::time_point deadline;
    };
    std::vector<Outcome> outcomes(texts.size(), Outcome::Ran);
    std::vector<Running> running;
    std::size_t next = 0;
    while (next < texts.size() || !running.empty()) {
      while (next < texts.size() && running.size() < static_cast<std::size_t>(kChildrenAtOnce)) {
        const std::string dir = modDir_ + "/mutant" + std::to_string(next);
        fs::create_directories(dir);
        if (*kind.resource) {
          const fs::path file = fs::path(dir) / kind.resource;
          fs::create_directories(file.parent_path());
          std::ofstream(file, std::ios::binary) << texts[next];
        }
        std::fflush(stdout);
        pid_t child = fork();
        if (child == 0) {
          // What the game logs is not this test's output.
          if (std::freopen("/dev/null", "w", stdout) == nullptr) _exit(4);
          RunChild(kind, texts[next], dir);
        }
        running.push_back({child, next, std::chrono::steady_clock::now() + kMutantTimeLimit});
        ++next;
      }
      for (auto it = running.begin(); it != running.end();) {
        int status = 0;
        pid_t done = waitpid(it->pid, &status, WNOHANG);
        if (done == 0 && std::chrono::steady_clock::now() > it->deadline) {
          kill(it->pid, SIGKILL);
          waitpid(it->pid, &status, 0);
          outcomes[it->index] = Outcome::Hung;
          it = running.erase(it);
          continue;
        }
        if (done == 0) {
          ++it;
          continue;
        }
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0) outcomes[it->index] = Outcome::Ran;
        else if (WIFEXITED(status) && WEXITSTATUS(status) == 3) outcomes[it->index] = Outcome::Unexplained;
        else outcomes[it->index] = Outcome::Crashed;
        it = running.erase(it);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    std::error_code ec;
    for (auto& e : fs::directory_iterator(modDir_, ec)) fs::remove_all(e.path(), ec);
    return outcomes;
  }

  std::string modDir_;
};

TEST_F(MutantResources, NoMutantOfAnyKindCrashesOrHangsTheGameAndEachBrokenFileIsLogged) {
  Mutator m(kSeed);
  int total = 0;
  for (const Kind& kind : kKinds) {
    SCOPED_TRACE(kind.name);
    const std::string shipped = ShippedText(kind);
    ASSERT_FALSE(shipped.empty()) << kind.resource;
    ordered_json doc;
    std::string why;
    if (kind.use != Use::Script) {
      ASSERT_TRUE(ReadJson(shipped, kind.resource, doc, why)) << why;
    }
    int ran = 0, crashed = 0, hung = 0, unexplained = 0;
    std::vector<std::string> texts;
    for (int i = 0; i < kMutantsPerKind; ++i) {
      const bool bytes = i >= kMutantsPerKind - kByteMutantsPerKind;
      if (kind.use == Use::Script) texts.push_back(MutateScript(m, bytes));
      else if (bytes) texts.push_back(m.Bytes(shipped));
      else texts.push_back(m.Structural(doc));
    }
    const std::vector<Outcome> outcomes = RunMutants(kind, texts);
    for (std::size_t i = 0; i < texts.size(); ++i) {
      const std::string& text = texts[i];
      switch (outcomes[i]) {
        case Outcome::Ran: ++ran; break;
        case Outcome::Crashed:
          ++crashed;
          ADD_FAILURE() << kind.name << " mutant " << i << " crashed the game:\n" << text.substr(0, 400);
          break;
        case Outcome::Hung:
          ++hung;
          ADD_FAILURE() << kind.name << " mutant " << i << " hung the game:\n" << text.substr(0, 400);
          break;
        case Outcome::Unexplained:
          ++unexplained;
          ADD_FAILURE() << kind.name << " mutant " << i << " is not JSON and nothing said so:\n" << text.substr(0, 400);
          break;
      }
      ++total;
    }
    std::printf("[Mutants] %-18s %d mutants: %d ran, %d crashed, %d hung, %d unexplained\n", kind.name, kMutantsPerKind,
                ran, crashed, hung, unexplained);
  }
  std::printf("[Mutants] %d mutants of %zu kinds, seed %llu\n", total, std::size(kKinds),
              static_cast<unsigned long long>(kSeed));
}

}  // namespace
}  // namespace pel::test

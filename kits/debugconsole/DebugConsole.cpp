/*
 * Draws a debug panel over the game and feeds it from one ConsoleState held as a service of the
 * current Runtime. Init attaches the log sink, adds the input guard and builds the hidden panel;
 * Show needs that done first, while options and system sources can be added earlier. Button
 * handlers mostly just change ConsoleState, and ConsoleView::Refresh turns that state into visible
 * pages, colours and text, both on each Update and right after a change that should show at once.
 * The options page is the exception: BuildOptions remakes it each time the panel opens. Log
 * entries may arrive from any thread, so KeptLog guards them with its own lock.
 */
#include "kits/debugconsole/DebugConsole.h"

#include <cstdio>
#include <deque>
#include <mutex>
#include <utility>

#include "engine/core/Component.h"
#include "engine/core/Debug.h"
#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/core/Resources.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiBuilder.h"

namespace kits {
namespace {

constexpr int kSortingOrder = 900;  // above the game's canvases, below a full-screen ad
// More entries are kept than shown, so that a narrow filter still has older lines to draw on.
constexpr std::size_t kKeptLogEntries = 200;
constexpr std::size_t kShownLogLines = 24;
constexpr const char* kSettingsPath = "Kits/DebugConsole";

struct Settings {
  // Has to consist of digits, since the keypad can type nothing else. Its length decides when the
  // typed digits are compared, and an empty code means the keypad is not shown.
  std::string entryCode = "2580";
  static void Reflect(pel::Fields<Settings>& f) { f.Add("entryCode", &Settings::entryCode); }
};

const pel::Color kInk(0.93f, 0.95f, 1.0f, 1);
const pel::Color kDim(0.06f, 0.07f, 0.12f, 0.94f);
const pel::Color kButton(0.22f, 0.26f, 0.40f, 1);
const pel::Color kSelected(0.98f, 0.72f, 0.20f, 1);

// Log entries, newest last; written from any thread that logs.
class KeptLog final : public pel::LogSink {
 public:
  void Write(const pel::LogEntry& entry) override {
    std::lock_guard<std::mutex> lock(mutex_);
    entries_.push_back(entry);
    // One entry comes in per call, so dropping one is enough to hold the limit; the oldest goes
    // first.
    if (entries_.size() > kKeptLogEntries) entries_.pop_front();
  }
  // Returns a copy, so the caller can format the entries without holding the lock while other
  // threads log.
  std::vector<pel::LogEntry> Entries() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return {entries_.begin(), entries_.end()};
  }

 private:
  mutable std::mutex mutex_;
  std::deque<pel::LogEntry> entries_;
};

class ConsoleView;

// All the console's state, one per Runtime. Options and sources may be filled before Init; log,
// root and view stay empty until then, so code that can run earlier tests them first.
class ConsoleState final : public pel::RuntimeService {
 public:
  ~ConsoleState() override {
    // Debug was handed a share of the sink, so it must be taken out here or it would go on
    // collecting after this state is gone.
    if (log) pel::Debug::RemoveSink(log);
  }
  std::vector<std::shared_ptr<DebugOptionsContainer>> options;
  std::vector<std::function<std::vector<std::string>()>> systemSources;
  std::shared_ptr<KeptLog> log;
  pel::Handle<pel::GameObject> root;
  pel::Handle<ConsoleView> view;
  DebugConsole::Tab tab = DebugConsole::Tab::Options;
  DebugConsole::LogFilter filter = DebugConsole::LogFilter::All;
  // Set by Show and cleared by Hide; ConsoleInputGuard reads it to decide whether the game gets
  // input.
  bool showing = false;
  // While true, the keypad takes the place of all three tab pages. Show sets it and the right code
  // clears it.
  bool awaitingCode = false;
  std::string typed;
  Settings settings;
};

// The queries that use FindService instead must handle null, which means no console state exists
// in this runtime.
ConsoleState& State() { return pel::Runtime::Current().Service<ConsoleState>(); }

using pel::ui::Element;
using pel::ui::Fill;

// Console text: it takes no presses, and keeps its size (the log and system pages list lines).
pel::Text* Label(pel::GameObject* o, const std::string& text, int size, pel::Color color,
                 pel::TextAlignment alignment = pel::TextAlignment::MiddleCenter) {
  pel::Text* t = pel::ui::Label(o, text, size, color, false, alignment);
  t->bestFit = false;
  t->raycastTarget = false;
  return t;
}

// Makes a filled button and returns its object, whose Image the caller may recolour to mark a
// selection. The caption ignores presses, so they land on the button itself.
pel::GameObject* MakeButton(pel::GameObject* parent, const std::string& name, const std::string& caption,
                            pel::Vec2 anchorMin, pel::Vec2 anchorMax, pel::Vec2 size, pel::Vec2 position,
                            std::function<void()> onClick) {
  pel::GameObject* b = Element(parent, name, anchorMin, anchorMax, size, position);
  Fill(b, kButton, 14, true);
  pel::Text* t = Label(Element(b, "Caption", {0, 0}, {1, 1}, {-12, -4}), caption, 26, kInk);
  // Label turned fitting off; captions turn it back on so that long command names shrink, from 26
  // down to 12 at the least.
  t->bestFit = true;
  t->minFontSize = 12;
  b->AddComponent<pel::Button>()->onClick.AddListener(std::move(onClick));
  return b;
}

const char* LevelName(pel::LogLevel level) {
  switch (level) {
    case pel::LogLevel::Info: return "I";
    case pel::LogLevel::Warning: return "W";
    case pel::LogLevel::Error: return "E";
  }
  return "?";
}

// A filter lets its own level and worse ones through, so Warnings shows errors too.
bool Passes(pel::LogLevel level, DebugConsole::LogFilter filter) {
  switch (filter) {
    case DebugConsole::LogFilter::All: return true;
    case DebugConsole::LogFilter::Warnings: return level != pel::LogLevel::Info;
    case DebugConsole::LogFilter::Errors: return level == pel::LogLevel::Error;
  }
  return true;
}

// Takes seconds: 0.0125 gives "12.50 ms".
std::string Ms(double seconds) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f ms", seconds * 1000.0);
  return buf;
}

// Keeps the panel's live tabs current while it shows.
class ConsoleView final : public pel::Component {
 public:
  pel::Handle<pel::GameObject> optionsPage, logPage, systemPage, keypadPage;
  pel::Handle<pel::Text> logText, systemText, codeText;
  // Indexed by Tab value, as filterImages is by LogFilter value; Build must append them in enum
  // order.
  std::vector<pel::Handle<pel::Image>> tabImages;
  std::vector<pel::Handle<pel::Image>> filterImages;

  void Update() override { Refresh(); }

  // Works everything out afresh from ConsoleState, so handlers need not touch the widgets. It may
  // be called at any time, since each handle is tested before use.
  void Refresh() {
    ConsoleState& s = State();
    const bool code = s.awaitingCode;
    auto show = [](const pel::Handle<pel::GameObject>& page, bool on) {
      // Acts only on a change, because this runs every frame.
      if (page && page->activeSelf() != on) page->SetActive(on);
    };
    show(keypadPage, code);
    show(optionsPage, !code && s.tab == DebugConsole::Tab::Options);
    show(logPage, !code && s.tab == DebugConsole::Tab::Log);
    show(systemPage, !code && s.tab == DebugConsole::Tab::System);
    for (std::size_t i = 0; i < tabImages.size(); ++i)
      if (tabImages[i]) tabImages[i]->color = static_cast<int>(s.tab) == static_cast<int>(i) ? kSelected : kButton;
    for (std::size_t i = 0; i < filterImages.size(); ++i)
      if (filterImages[i])
        filterImages[i]->color = static_cast<int>(s.filter) == static_cast<int>(i) ? kSelected : kButton;
    // Shows one star per typed digit, never the digits: three presses give "***".
    if (codeText) codeText->text = std::string(s.typed.size(), '*') + (s.typed.empty() ? "enter code" : "");
    // The log and system texts are built only for the selected tab, as each means copying the log
    // or calling every source.
    if (logText && s.tab == DebugConsole::Tab::Log) logText->text = Join(DebugConsole::LogLines());
    if (systemText && s.tab == DebugConsole::Tab::System) systemText->text = Join(DebugConsole::SystemLines());
  }

  static std::string Join(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) out += l + "\n";
    return out;
  }
};

void Select(DebugConsole::Tab tab) {
  State().tab = tab;
  // There is no view before Init; the choice is then just stored.
  if (ConsoleView* v = State().view.get()) v->Refresh();
}

// Remakes the options page from the registered containers. Show calls it at each opening, so a
// container added while the panel is up appears the next time it is opened.
void BuildOptions(ConsoleState& s) {
  pel::GameObject* page = s.view->optionsPage.get();
  if (!page) return;
  // The old rows must go first, or each opening would add another full set.
  for (pel::GameObject* child : page->transform().children()) pel::Destroy(child);
  // Commands grouped by their category label, categories in the order first met.
  std::vector<std::string> categories;
  std::vector<DebugOptionsContainer::Command> commands;
  for (const auto& container : s.options)
    for (DebugOptionsContainer::Command& c : container->Commands()) {
      // Adds the category only if it is new. This must come before the command is moved into the
      // list, which empties its strings.
      bool known = false;
      for (const std::string& k : categories) known = known || k == c.category;
      if (!known) categories.push_back(c.category);
      commands.push_back(std::move(c));
    }
  // y is the top edge of the next row, measured down from the page's top, and each row is placed
  // half its height below it. The first label sits at -10 - 22 = -32, then y becomes -64; the
  // first button sits at -96 and the second, 76 lower, at -172.
  float y = -10;
  for (const std::string& category : categories) {
    Label(Element(page, "Category", {0, 1}, {1, 1}, {-40, 44}, {0, y - 22}), category, 28, kSelected,
          pel::TextAlignment::MiddleLeft);
    y -= 54;
    for (const auto& c : commands) {
      if (c.category != category) continue;
      // The handler outlives this function's command list, so it keeps its own copies of the
      // function and name.
      auto run = c.run;
      const std::string name = c.name;
      MakeButton(page, c.name, c.name, {0.5f, 1}, {0.5f, 1}, {560, 64}, {0, y - 32}, [run, name] {
        pel::Debug::Log("[Console] " + name);
        // A command without a function only logs its name.
        if (run) run();
      });
      y -= 76;
    }
    y -= 10;
  }
  if (categories.empty())
    Label(Element(page, "Empty", {0, 1}, {1, 1}, {-40, 60}, {0, -40}), "No options are registered", 26, kInk);
}

// Creates the whole widget tree once and stores handles to the parts that Refresh changes. It
// leaves the options page empty, to be filled by BuildOptions.
void Build(ConsoleState& s) {
  pel::GameObject* root = pel::GameObject::Create("DebugConsole");
  // Keeps the panel across scene loads, so one Init lasts.
  pel::DontDestroyOnLoad(root);
  auto* canvas = root->AddComponent<pel::Canvas>();
  canvas->sortingOrder = kSortingOrder;
  auto* view = root->AddComponent<ConsoleView>();
  s.root = root;
  s.view = view;

  pel::GameObject* panel = Element(root, "Panel", {0, 0}, {1, 1});
  Fill(panel, kDim, 0, true);  // takes every press that misses a control
  Label(Element(panel, "Title", {0, 1}, {1, 1}, {-40, 60}, {0, -50}), "Debug console", 34, kInk);
  MakeButton(panel, "Close", "Close", {1, 1}, {1, 1}, {120, 60}, {-80, -50}, [] { DebugConsole::Hide(); });

  const char* tabNames[] = {"Options", "Log", "System"};
  // i is both the position and the Tab value, so tabNames must follow the enum's order. The
  // offsets are -215, 0 and 215, which leaves 15 between buttons 200 wide.
  for (int i = 0; i < 3; ++i) {
    pel::GameObject* b = MakeButton(panel, std::string("Tab") + tabNames[i], tabNames[i], {0.5f, 1}, {0.5f, 1},
                                    {200, 60}, {(i - 1) * 215.0f, -130},
                                    [i] { Select(static_cast<DebugConsole::Tab>(i)); });
    view->tabImages.emplace_back(b->GetComponent<pel::Image>());
  }

  const pel::Vec2 contentMin{0, 0}, contentMax{1, 1};
  // The three pages and the keypad fill the same rectangle, and Refresh shows one of them at a
  // time.
  pel::GameObject* options = Element(panel, "Options", contentMin, contentMax, {-40, -200}, {0, -90});
  view->optionsPage = options;

  pel::GameObject* log = Element(panel, "Log", contentMin, contentMax, {-40, -200}, {0, -90});
  const char* filters[] = {"All", "Warnings", "Errors"};
  // As with the tabs, i is cast to the LogFilter value, so the names must stay in enum order.
  for (int i = 0; i < 3; ++i) {
    pel::GameObject* b = MakeButton(log, std::string("Filter") + filters[i], filters[i], {0.5f, 1}, {0.5f, 1},
                                    {200, 54}, {(i - 1) * 215.0f, -30},
                                    [i] { DebugConsole::SetLogFilter(static_cast<DebugConsole::LogFilter>(i)); });
    view->filterImages.emplace_back(b->GetComponent<pel::Image>());
  }
  // The text area is 80 shorter than the page and moved down by 40, which frees the top 80 for the
  // filter buttons.
  pel::Text* logText = Label(Element(log, "Lines", {0, 0}, {1, 1}, {-20, -80}, {0, -40}), "", 20, kInk,
                             pel::TextAlignment::UpperLeft);
  logText->wrap = false;
  logText->richText = true;  // log lines' colour mark-up ("<color=blue>[Ad] ...</color>") is drawn
  view->logText = logText;
  view->logPage = log;

  pel::GameObject* system = Element(panel, "System", contentMin, contentMax, {-40, -200}, {0, -90});
  pel::Text* systemText = Label(Element(system, "Lines", {0, 0}, {1, 1}, {-20, -20}), "", 26, kInk,
                                pel::TextAlignment::UpperLeft);
  systemText->wrap = false;
  view->systemText = systemText;
  view->systemPage = system;

  pel::GameObject* keypad = Element(panel, "Keypad", contentMin, contentMax, {-40, -200}, {0, -90});
  view->keypadPage = keypad;
  view->codeText = Label(Element(keypad, "Code", {0.5f, 1}, {0.5f, 1}, {400, 70}, {0, -60}), "", 40, kInk);
  for (int digit = 0; digit <= 9; ++digit) {
    // Slots count across rows of three. Digit 8 has slot 7, column 1 and row 2, so x = 0 and y =
    // -390; digit 0 has slot 10, column 1 and row 3, so x = 0 and y = -500. Slot 9 stays empty.
    const int slot = digit == 0 ? 10 : digit - 1;  // 1..9 in rows, 0 under 8
    const float x = (slot % 3 - 1) * 150.0f, y = -170.0f - (slot / 3) * 110.0f;
    MakeButton(keypad, "Key" + std::to_string(digit), std::to_string(digit), {0.5f, 1}, {0.5f, 1}, {130, 90}, {x, y},
               [digit] {
                 ConsoleState& st = State();
                 st.typed += static_cast<char>('0' + digit);
                 // Nothing is judged until as many digits are typed as the code has: with a
                 // four-digit code the first three presses return here and the fourth is compared.
                 if (st.typed.size() < st.settings.entryCode.size()) return;
                 if (st.typed == st.settings.entryCode) {
                   // Clearing the flag is enough; the next Refresh hides the keypad and shows the
                   // tab chosen in Show.
                   st.awaitingCode = false;
                 } else {
                   pel::Debug::LogWarning("[Console] wrong entry code");
                 }
                 // Right or wrong, the next try starts from nothing.
                 st.typed.clear();
               });
  }
  root->SetActive(false);
}

// While the panel is up the game beneath gets no pointer or key input: the UI phase has routed
// the pointer to the panel by then, and everything after it sees nothing.
class ConsoleInputGuard final : public pel::FrameSystem {
 public:
  int Order() const override { return 90; }
  void UiEvents() override {
    // Tests showing because this system stays in place while the panel is closed.
    if (ConsoleState* s = pel::Runtime::Current().FindService<ConsoleState>(); s && s->showing) pel::Input::Swallow();
  }
};

}  // namespace

// Entries logged before this call are not kept, since the sink is attached here.
void DebugConsole::Init() {
  ConsoleState& s = State();
  if (s.root) return;
  pel::LoadSettingsAsset(kSettingsPath, s.settings, true);
  s.log = std::make_shared<KeptLog>();
  pel::Debug::AddSink(s.log);
  // The result is not needed; the call is made so that the guard exists in this runtime.
  pel::Runtime::Current().Service<ConsoleInputGuard>();
  Build(s);
}

bool DebugConsole::initialised() {
  ConsoleState* s = pel::Runtime::Current().FindService<ConsoleState>();
  return s && s->root;
}

void DebugConsole::AddOptions(std::shared_ptr<DebugOptionsContainer> options) {
  // Only stores the container; its Commands are first asked for when the panel opens.
  if (options) State().options.push_back(std::move(options));
}

void DebugConsole::AddSystemLines(std::function<std::vector<std::string>()> source) {
  // An empty function is dropped here because SystemLines calls each source without a test.
  if (source) State().systemSources.push_back(std::move(source));
}

void DebugConsole::Show(Tab tab, bool withEntryCode) {
  ConsoleState& s = State();
  if (!s.root) {
    pel::Debug::LogError("[Console] Show before Init: the console is not opened");
    return;
  }
  s.tab = tab;
  // An empty code skips the keypad, which could not be passed: the first digit would already be
  // longer than the code and fail to match.
  s.awaitingCode = withEntryCode && !s.settings.entryCode.empty();
  // Drops digits left over from an earlier opening that was closed midway.
  s.typed.clear();
  s.showing = true;
  s.root->SetActive(true);
  BuildOptions(s);
  // Refreshes at once, so the panel does not first appear with the pages and text of its last use.
  s.view->Refresh();
}

// Only hides the panel: the filter, the options and the kept log remain for the next Show, and
// logging goes on.
void DebugConsole::Hide() {
  ConsoleState* s = pel::Runtime::Current().FindService<ConsoleState>();
  if (!s || !s->root) return;
  s->showing = false;
  s->root->SetActive(false);
}

bool DebugConsole::IsShowing() {
  ConsoleState* s = pel::Runtime::Current().FindService<ConsoleState>();
  return s && s->showing;
}

DebugConsole::Tab DebugConsole::CurrentTab() { return State().tab; }

bool DebugConsole::AwaitingEntryCode() {
  ConsoleState* s = pel::Runtime::Current().FindService<ConsoleState>();
  return s && s->awaitingCode;
}

// The filter is kept in the state, so it also applies to LogLines while the panel is closed.
void DebugConsole::SetLogFilter(LogFilter filter) {
  State().filter = filter;
  if (ConsoleView* v = State().view.get()) v->Refresh();
}

std::vector<std::string> DebugConsole::LogLines() {
  ConsoleState& s = State();
  std::vector<std::string> lines;
  // Before Init there is no sink, so the list is empty.
  if (!s.log) return lines;
  for (const pel::LogEntry& e : s.log->Entries())
    if (Passes(e.level, s.filter)) lines.push_back(std::string(LevelName(e.level)) + "  " + e.text);
  // The cut comes after filtering, so these are the newest lines that pass: of 30 matching errors
  // the first 6 are dropped and 24 remain.
  if (lines.size() > kShownLogLines) lines.erase(lines.begin(), lines.end() - static_cast<long>(kShownLogLines));
  return lines;
}

std::vector<std::string> DebugConsole::SystemLines() {
  pel::Runtime& rt = pel::Runtime::Current();
  const pel::Runtime::PhaseTimes& t = rt.lastPhaseTimes();
  // The sum of the eight phases listed below, not a separately measured frame time.
  const double total = t.input + t.physics + t.ui + t.update + t.routines + t.lateUpdate + t.render + t.end;
  pel::PhysicsWorld* world = pel::PhysicsWorld::Find();
  std::vector<std::string> lines = {"frame " + std::to_string(rt.frameCount()) + ": " + Ms(total),
                                    "  input       " + Ms(t.input),
                                    "  physics     " + Ms(t.physics),
                                    "  UI events   " + Ms(t.ui),
                                    "  update      " + Ms(t.update),
                                    "  routines    " + Ms(t.routines),
                                    "  late update " + Ms(t.lateUpdate),
                                    "  render      " + Ms(t.render),
                                    "  end         " + Ms(t.end),
                                    "objects " + std::to_string(rt.objectCount()),
                                    "bodies  " + std::to_string(world ? world->bodyCount() : 0)};
  // Sources run on every call, which is each frame while the System tab shows, so they should be
  // quick. Their lines follow the built-in ones in the order the sources were added.
  for (const auto& source : State().systemSources)
    for (std::string& line : source()) lines.push_back(std::move(line));
  return lines;
}

}  // namespace kits

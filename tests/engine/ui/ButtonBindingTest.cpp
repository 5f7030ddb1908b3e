/*
 * Checks that calls written in a button's onClick list, as target, component, method and argument,
 * reach the right object when the button is clicked. One group taps buttons of the shared test
 * scene and reads the calls that ClickReceiver recorded. The other parses a small template with
 * good and broken calls and clicks the buttons of its copies directly, or destroys a target in the
 * test scene before the tap.
 */
#include <gtest/gtest.h>

#include <ostream>

#include "UiProbes.h"
#include "UiTest.h"
#include "engine/core/Runtime.h"
#include "engine/core/Template.h"
#include "engine/ui/Button.h"

namespace pel::test {
namespace {

// One case: where to tap and the exact calls, in order, that the tap must cause. gtest finds
// PrintTo by argument-dependent lookup and prints the name in place of the raw bytes.
struct BoundClick {
  const char* name;
  Vec2 at;
  std::vector<std::string> calls;
  friend void PrintTo(const BoundClick& c, std::ostream* os) { *os << c.name; }
};

class ButtonBindings : public UiTest, public ::testing::WithParamInterface<BoundClick> {};

TEST_P(ButtonBindings, ATapCallsTheMethodsBoundByNameInTheSceneFile) {
  LoadTestScene();
  Frames(1);
  Tap(GetParam().at);
  auto* receiver = Get<ClickReceiver>("Receiver");
  EXPECT_EQ(receiver->calls, GetParam().calls);
  // A second tap runs the same calls again, with the same arguments.
  Tap(GetParam().at);
  // Calls pile up in the receiver, so two taps must leave twice the count; an extra or dropped
  // call on the second tap shows here.
  EXPECT_EQ(receiver->calls.size(), 2 * GetParam().calls.size());
}

INSTANTIATE_TEST_SUITE_P(Button, ButtonBindings,
                         ::testing::Values(BoundClick{"IntArgument", kButtonCentre, {"SetLevel(3)"}},
                                           BoundClick{"BoolTrueThenNoArgument", kOnSwitch, {"SetFlag(true)", "Ping()"}},
                                           // One method name, two overloads: the argument's kind picks the overload.
                                           BoundClick{"BoolFalseAndOverloadsByArgumentKind",
                                                      kOffSwitch,
                                                      {"SetFlag(false)", "HintOnClick(int 2)",
                                                       "HintOnClick(bool true)"}}),
                         [](const auto& p) { return std::string(p.param.name); });

// A template with a button whose calls go to its own root, some of them broken.
constexpr const char* kTemplate = R"({
  "name": "Popup", "id": "root",
  "components": [{"type": "ClickReceiver"}],
  "children": [
    {"name": "Ok", "components": [{"type": "Button", "onClick": [
      {"target": "#root", "component": "ClickReceiver", "method": "SetLevel", "arg": 5},
      {"target": "#root", "component": "ClickReceiver", "method": "Vanish"},
      {"target": "#root", "component": "ClickReceiver", "method": "SetLevel", "arg": "seven"},
      {"target": "#root", "component": "ClickReceiver", "method": "SetFlag", "arg": 1},
      {"target": "#root", "component": "Canvas", "method": "SetLevel", "arg": 1},
      {"target": "#root", "component": "ClickReceiver", "method": "SetFlag", "arg": true}
    ]}]}
  ]})";

class ButtonTemplates : public UiTest {};

TEST_F(ButtonTemplates, BrokenCallsAreReportedWithTheirPlaceAndLeftOut) {
  // Four of the six calls are broken, yet the template still loads, so a bad entry costs only its
  // own call.
  auto tpl = Template::FromText(kTemplate, "UI/Popup.json", false);
  ASSERT_NE(tpl, nullptr);
  EXPECT_TRUE(log_->Contains("UI/Popup.json")) << "messages name the file";
  EXPECT_TRUE(log_->Contains("ClickReceiver has no bindable method 'Vanish'"));
  EXPECT_TRUE(log_->Contains("a call's \"arg\" is an int or a bool"));
  // The int 1 is not turned into true: an argument's kind must match the method's parameter.
  EXPECT_TRUE(log_->Contains("ClickReceiver.SetFlag takes a bool argument, the call gives an int argument"));
  EXPECT_TRUE(log_->Contains("object 'Popup' has no Canvas component"));

  GameObject* popup = Instantiate(*tpl);
  ASSERT_NE(popup, nullptr);
  Button* ok = popup->transform().Find("Ok")->gameObject()->GetComponent<Button>();
  ok->Click();
  auto* receiver = popup->GetComponent<ClickReceiver>();
  // The good calls run, in file order; the broken ones were left out.
  EXPECT_EQ(receiver->calls, (std::vector<std::string>{"SetLevel(5)", "SetFlag(true)"}));
}

TEST_F(ButtonTemplates, ACopyCallsItsOwnObjectsAndKeepsNoCodeListeners) {
  auto tpl = Template::FromText(kTemplate, "UI/Popup.json", false);
  ASSERT_NE(tpl, nullptr);
  GameObject* first = Instantiate(*tpl);
  int heard = 0;
  Button* firstOk = first->transform().Find("Ok")->gameObject()->GetComponent<Button>();
  firstOk->onClick.AddListener([&] { ++heard; });
  // The copy is made from a live object that already has a listener. Its bound call must point at
  // the copy's own receiver, so clicking it leaves the first receiver's level at 0.
  GameObject* second = Instantiate(*first);
  second->transform().Find("Ok")->gameObject()->GetComponent<Button>()->Click();
  EXPECT_EQ(second->GetComponent<ClickReceiver>()->level, 5) << "the call goes to the copy";
  EXPECT_EQ(first->GetComponent<ClickReceiver>()->level, 0);
  EXPECT_EQ(heard, 0) << "a listener belongs to the code that added it";
  firstOk->Click();
  EXPECT_EQ(heard, 1);
  EXPECT_EQ(first->GetComponent<ClickReceiver>()->level, 5);
}

TEST_F(ButtonTemplates, ACallWhoseTargetWasDestroyedIsLoggedAtClickTime) {
  LoadTestScene();
  Frames(1);
  Destroy(At("Receiver"));
  // Run a frame between the destruction and the tap, so that the click meets a target that is
  // already gone and not one on its way out.
  Frames(1);
  Tap(kButtonCentre);
  EXPECT_TRUE(log_->Contains("[UI] button call ClickReceiver.SetLevel"));
  EXPECT_TRUE(log_->Contains("its target is gone"));
}

}  // namespace
}  // namespace pel::test

/*
 * Turns JSON text and resource files into object trees and checks the result field by field,
 * together with the log lines that bad input leaves behind. A template's root is a tree that is
 * not live; Instantiate copies such a tree, or a live one, and points references inside it at the
 * copy. Malformed input comes as inline text through the fixture and is judged by fragments of the
 * logged error. Other tests leave trees aside: a settings struct is filled from an asset through
 * its field list, and a component method is looked up by name and called.
 */
#include <gtest/gtest.h>

#include "Probe.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Resources.h"
#include "engine/core/Runtime.h"
#include "engine/core/Template.h"
#include "support/EngineTest.h"

namespace pel::test {
namespace {

class Templates : public EngineTest {
 protected:
  std::string ResourceArea() override { return "core"; }
  // The second argument is the file name that errors show, so a message about such text reads
  // "[Resource] Inline.json at ...".
  std::shared_ptr<Template> FromText(const std::string& text) { return Template::FromText(text, "Inline.json", false); }
};

TEST_F(Templates, LoadsFieldsTransformsAndReferencesInsideTheFile) {
  auto tpl = Template::Load("Core/Crate");
  ASSERT_TRUE(tpl && tpl->root());
  EXPECT_EQ(tpl->errorCount(), 0);
  GameObject* root = tpl->root();
  EXPECT_EQ(root->name(), "Crate");
  EXPECT_EQ(root->tag(), "shape");
  EXPECT_FALSE(root->isLive());
  auto* p = root->GetComponent<Probe>();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->value, 7);
  EXPECT_FLOAT_EQ(p->speed, 2.5f);
  EXPECT_EQ(p->tint, Color(1, 0, 0, 1));
  EXPECT_EQ(p->offset, Vec3(0.1f, -0.2f, 0));
  Transform* lid = root->transform().Find("Lid");
  ASSERT_NE(lid, nullptr);
  // Both references lead to the same child, but target holds the object and partner the Probe on
  // it, so the loader has to deliver the type each field wants.
  EXPECT_EQ(p->target.get(), lid->gameObject());
  EXPECT_EQ(p->partner.get(), lid->gameObject()->GetComponent<Probe>());
  EXPECT_FLOAT_EQ(lid->localPosition().y, 0.5f);
  // The template is cached for the runtime.
  EXPECT_EQ(Template::Load("Core/Crate"), tpl);
}

TEST_F(Templates, InstantiatingATemplateRemapsReferencesToTheCopy) {
  auto tpl = Template::Load("Core/Crate");
  ASSERT_TRUE(tpl);
  // Two copies are made so that a reference shared between copies shows up, not just one left
  // pointing into the template.
  GameObject* a = rt().Instantiate(*tpl);
  GameObject* b = rt().Instantiate(*tpl);
  ASSERT_TRUE(a && b);
  EXPECT_TRUE(a->isLive());
  auto* pa = a->GetComponent<Probe>();
  EXPECT_EQ(pa->target.get(), a->transform().Find("Lid")->gameObject());
  EXPECT_NE(pa->target.get(), b->transform().Find("Lid")->gameObject());
  EXPECT_NE(pa->target.get(), tpl->root()->transform().Find("Lid")->gameObject());
}

TEST_F(Templates, CopyingALiveTreeRemapsInternalReferencesAndKeepsExternalOnes) {
  GameObject* outside = rt().CreateObject("outside");
  GameObject* root = rt().CreateObject("root");
  GameObject* child = rt().CreateObject("child", &root->transform());
  auto* rp = root->AddComponent<Probe>();
  auto* cp = child->AddComponent<Probe>();
  rp->target = child;
  rp->partner = cp;
  // One list mixes an inner and an outer object, so remapping is decided element by element: slot
  // 0 must become the copy's child, slot 1 must stay as it is.
  rp->targets = {child, outside};
  rp->value = 99;  // runtime state travels with the copy
  cp->target = outside;
  root->transform().SetLocalPosition({3, 4, 0});

  GameObject* parent = rt().CreateObject("parent");
  GameObject* copy = rt().Instantiate(*root, &parent->transform());
  ASSERT_NE(copy, nullptr);
  GameObject* copyChild = copy->transform().Find("child")->gameObject();
  auto* crp = copy->GetComponent<Probe>();
  auto* ccp = copyChild->GetComponent<Probe>();
  EXPECT_EQ(crp->value, 99);
  EXPECT_EQ(crp->target.get(), copyChild);
  EXPECT_EQ(crp->partner.get(), ccp);
  EXPECT_EQ(crp->targets[0].get(), copyChild);
  EXPECT_EQ(crp->targets[1].get(), outside);
  EXPECT_EQ(ccp->target.get(), outside);
  EXPECT_EQ(copy->transform().parent(), &parent->transform());
  EXPECT_EQ(copy->transform().localPosition(), Vec3(3, 4, 0));
  // The original is untouched.
  EXPECT_EQ(rp->target.get(), child);
}

TEST_F(Templates, NestedTemplatesAndOverrides) {
  auto tpl = Template::Load("Core/Shelf");
  ASSERT_TRUE(tpl && tpl->root());
  EXPECT_EQ(tpl->errorCount(), 0);
  Transform* crate = tpl->root()->transform().Find("BigCrate");
  ASSERT_NE(crate, nullptr);
  auto* p = crate->gameObject()->GetComponent<Probe>();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->value, 12);          // overridden
  EXPECT_FLOAT_EQ(p->speed, 2.5f);  // kept from the template
  EXPECT_EQ(crate->GetChild(0)->gameObject()->name(), "Lid");
  // The crate's own reference has to lead to the Lid under this crate, so building one template
  // into another must remap just as Instantiate does.
  EXPECT_EQ(p->target.get(), crate->GetChild(0)->gameObject());
  auto* shelf = tpl->root()->GetComponent<Probe>();
  // This field holds a whole template, not an object of the tree, hence the check through its own
  // root().
  ASSERT_TRUE(shelf->spawn);
  EXPECT_EQ(shelf->spawn.root()->name(), "Crate");
}

struct BadCase {
  const char* name;
  const char* text;
  const char* message;  // a fragment of the logged error
};

class MalformedTemplates : public Templates, public ::testing::WithParamInterface<BadCase> {};

TEST_P(MalformedTemplates, AreLoggedWithPathPlaceAndReasonAndTheRestLoads) {
  const BadCase& c = GetParam();
  auto tpl = FromText(c.text);
  EXPECT_TRUE(log_->Contains(c.message)) << "log did not contain: " << c.message;
  // A case passes with no tree at all or with a tree named Broken; which of the two it gives is
  // left open, since text that does not parse may yield nothing.
  if (tpl && tpl->root()) {
    // What failed is left out; the object itself is made.
    EXPECT_EQ(tpl->root()->name(), "Broken");
  }
}

// Messages give the place as a path with list entries counted from 0, so /components/0/speed is
// the speed of the first component. Text that does not parse is placed by column instead: the
// cut-off text has 19 characters, so the error falls at column 20, just past its end. The case
// name becomes part of the test name, so it must be unique and use only letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, MalformedTemplates,
    ::testing::Values(BadCase{"NotJson", R"({"name": "Broken", )", "[Resource] Inline.json at column 20: syntax error"},
                      BadCase{"UnknownType", R"({"name": "Broken", "components": [{"type": "Nope"}]})",
                              "[Resource] Inline.json at /components/0: unknown component type 'Nope'"},
                      BadCase{"UnknownField", R"({"name": "Broken", "components": [{"type": "Probe", "colour": 1}]})",
                              "[Resource] Inline.json at /components/0/colour: unknown field 'colour' of Probe"},
                      BadCase{"WrongKind", R"({"name": "Broken", "components": [{"type": "Probe", "speed": "fast"}]})",
                              "[Resource] Inline.json at /components/0/speed: expected a number, got a string"},
                      BadCase{"BadVector", R"({"name": "Broken", "position": [1]})",
                              "[Resource] Inline.json at /position: expected an array of 2 to 3 numbers"},
                      BadCase{"DanglingReference",
                              R"({"name": "Broken", "components": [{"type": "Probe", "target": "#ghost"}]})",
                              "[Resource] Inline.json at /components/0/target: no object with id 'ghost' in this file"},
                      BadCase{"MissingTemplate",
                              R"({"name": "Broken", "components": [{"type": "Probe", "spawn": "Core/Nowhere"}]})",
                              "[Resource] Core/Nowhere.json: missing"},
                      BadCase{"NoType", R"({"name": "Broken", "components": [{"value": 3}]})",
                              "[Resource] Inline.json at /components/0: component without a \"type\""}),
    [](const ::testing::TestParamInfo<BadCase>& i) { return std::string(i.param.name); });

TEST_F(Templates, BadFieldKeepsTheOtherFields) {
  auto tpl = FromText(R"({"name": "Broken", "components": [{"type": "Probe", "speed": "x", "value": 5}]})");
  ASSERT_TRUE(tpl && tpl->root());
  auto* p = tpl->root()->GetComponent<Probe>();
  ASSERT_NE(p, nullptr);
  // The rejected string neither zeroes the field nor stops the loader: speed stays at 1.5 and
  // value, which comes after it in the text, is still read.
  EXPECT_FLOAT_EQ(p->speed, 1.5f);
  EXPECT_EQ(p->value, 5);
  EXPECT_EQ(tpl->errorCount(), 1);
}

TEST_F(Templates, SelfReferringTemplateIsReportedNotRecursedForever) {
  auto tpl = Template::Load("Core/Loop");
  // Reaching this line is part of the check, because endless recursion would never return from
  // Load.
  EXPECT_TRUE(log_->Contains("refers to itself"));
}

TEST_F(Templates, ResourcePathsCannotClimbOutOfTheirRoot) {
  // The path is refused for its shape: it steps above the root before coming down again, even
  // though it ends in the same Core/Crate that the last check finds.
  EXPECT_FALSE(rt().resources().Locate("../core/Core/Crate", ".json"));
  EXPECT_FALSE(rt().resources().Locate("/etc/passwd", ""));
  EXPECT_TRUE(rt().resources().Locate("Core/Crate", ".json"));
}

struct Tuning {
  float spawnPeriod = 1;
  int lives = 3;
  std::vector<int> levels;
  // Pairs each name used in the asset with the member it fills. Add returns the list, so calls can
  // be chained; a member left out here could not be read from a file.
  static void Reflect(Fields<Tuning>& f) {
    f.Add("spawnPeriod", &Tuning::spawnPeriod).Add("lives", &Tuning::lives).Add("levels", &Tuning::levels);
  }
};

TEST_F(Templates, SettingsAssetsReadThroughTheirFieldList) {
  Tuning t;
  EXPECT_TRUE(LoadSettingsAsset("Core/Tuning", t));
  EXPECT_FLOAT_EQ(t.spawnPeriod, 2.5f);
  // This equals the member's default, so it holds whether or not the asset sets it; spawnPeriod, 1
  // by default and 2.5 here, shows that values are really read.
  EXPECT_EQ(t.lives, 3);
  EXPECT_EQ(t.levels, (std::vector<int>{1, 2, 3}));
  Tuning missing;
  EXPECT_FALSE(LoadSettingsAsset("Core/NoSuchAsset", missing));
  EXPECT_TRUE(log_->Contains("[Resource] Core/NoSuchAsset.json: missing"));
}

TEST_F(Templates, MethodsBoundByNameCanBeCalled) {
  const ComponentType* type = ComponentRegistry::Get().Find("Probe");
  ASSERT_NE(type, nullptr);
  const FieldInfo* m = ComponentRegistry::FindMethod(*type, "SetValue");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->argKind, MethodArg::Kind::Int);
  auto* p = rt().CreateObject("p")->AddComponent<Probe>();
  MethodArg arg;
  arg.kind = MethodArg::Kind::Int;
  arg.intValue = 8;
  // The bound method takes its object through type->self, not as a Probe pointer, and the
  // argument's kind has to match the argKind checked above, with the number in intValue.
  m->invoke(type->self(p), arg);
  EXPECT_EQ(p->value, 8);
  // Probe does have a "value", but as a field, and the method lookup must not return it.
  EXPECT_EQ(ComponentRegistry::FindMethod(*type, "value"), nullptr);
}

}  // namespace
}  // namespace pel::test

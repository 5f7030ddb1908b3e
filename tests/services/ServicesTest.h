#pragma once
// Fixture of the services' tests: a fresh runtime per case with this folder's test content
// (a small sound table with short clips, two scenes) searched before the game's resources.
#include <string>
#include <vector>

#include "support/EngineTest.h"

namespace pel::test {

class ServicesTest : public EngineTest {
 protected:
  std::string ResourceArea() override { return "services"; }
};

// No resources at all (the case's empty data folder is the only root): no settings are found.
class ServicesWithoutSettingsTest : public EngineTest {
 protected:
  RuntimeOptions Options() override {
    RuntimeOptions o = EngineTest::Options();
    o.resourceRoots = {dataDir_};
    return o;
  }
};

// The game's own resources, to check what is authored.
class AuthoredContentTest : public EngineTest {
 protected:
  RuntimeOptions Options() override {
    RuntimeOptions o = EngineTest::Options();
    o.resourceRoots = Resources::DefaultRoots();
    return o;
  }
};

}  // namespace pel::test

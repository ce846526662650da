// The test-only plug-in (the real adapter over the scriptable expert), loaded with dlopen.
#pragma once

#include <gtest/gtest.h>

#include "hostapi/ItqSysExpert.h"
#include "hostapi/ItqSysExpertDiagnostic.h"
#include "hostapi/ItqSysExpertFirmware.h"
#include "hostapi/ItqSysExpertPlugPlay.h"
#include "tests/com/TestExpertScript.h"
#include "tests/support/PluginLibrary.h"

namespace comtest {

using qxtest::PluginLibrary;
using qxtest::Query;
using qxtest::RefCountOf;

class TestPluginFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    auto scriptOf = plugin_.Symbol<TestScriptFn>(kTestScriptName);
    ASSERT_NE(scriptOf, nullptr);
    script_ = scriptOf();
    *script_ = TestExpertScript{};
    object_ = plugin_.Create(kTestCreateName);
    ASSERT_TRUE(object_);
    expert_ = Query<ItqSysExpert>(object_.get());
    plugPlay_ = Query<ItqSysExpertPlugPlay>(object_.get());
    diagnostic_ = Query<ItqSysExpertDiagnostic>(object_.get());
    firmware_ = Query<ItqSysExpertFirmware2>(object_.get());
  }
  void TearDown() override {
    firmware_.reset();
    diagnostic_.reset();
    plugPlay_.reset();
    expert_.reset();
    object_.reset();
  }

  void Initialize() {
    ASSERT_EQ(expert_->Initialize(), S_OK);
    script_->calls.clear();
  }

  PluginLibrary plugin_{QX_TEST_PLUGIN_PATH};
  TestExpertScript* script_ = nullptr;
  ComPtr<IUnknown> object_;
  ComPtr<ItqSysExpert> expert_;
  ComPtr<ItqSysExpertPlugPlay> plugPlay_;
  ComPtr<ItqSysExpertDiagnostic> diagnostic_;
  ComPtr<ItqSysExpertFirmware2> firmware_;
};

}  // namespace comtest

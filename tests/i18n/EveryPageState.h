// The shared state that makes every wizard page fill all of its rows: a detected Q86 with an
// HV9 board and older firmware in every module, every component chosen, a result for each.
#pragma once

#include <gtest/gtest.h>

#include "planning/UpgradeSetup.h"
#include "run/Failure.h"

namespace i18ntest {

inline void PrepareEveryPage(CUpgradeSetup& setup) {
  ASSERT_TRUE(setup.m_unit.SetModel("Q86"));
  ASSERT_TRUE(setup.m_unit.SetVideo(VIDEO_HV9, 0));
  for (wxString& version : setup.m_unit.m_versions) version = "v0.01";
  setup.m_selected = setup.m_unit;
  const wxChar* const results[] = {
      kResultOk, kResultError, kResultEraseError, kResultProgramError, kResultChecksumError,
      kResultOk, kResultOk};
  for (int kind = 0; kind < COMPONENT_COUNT; ++kind) {
    setup.m_load[kind] = true;
    setup.m_result[kind] = results[kind];
  }
}

}  // namespace i18ntest

// Entry point of the console tests: wxBase initialised (threads, strings, regex), no display.
#include <gtest/gtest.h>
#include <wx/init.h>

#include "support/PrivateLockDir.h"
#include "support/PrivateTempDir.h"

int main(int argc, char** argv) {
  const testsupport::PrivateTempDir temp;
  testing::InitGoogleTest(&argc, argv);
  testsupport::UsePrivateLockDir();
  wxInitializer wx;
  if (!wx.IsOk()) return 2;
  return RUN_ALL_TESTS();
}

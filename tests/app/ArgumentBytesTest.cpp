// Command-line arguments as the system passed them: a file name that is not valid UTF-8
// stays one argument and opens as the same bytes.
#include <gtest/gtest.h>
#include <wx/ffile.h>

#include <fstream>
#include <string>
#include <vector>

#include "app/ArgumentBytes.h"
#include "planning/UpgradeSetup.h"

namespace {

TEST(ArgumentBytes, AFileNameThatIsNotUtf8KeepsItsPlaceAndItsBytes) {
  KeepFileNameBytes();
  const std::string name = testing::TempDir() + "img\xff\xfe.bin";
  std::ofstream(name, std::ios::binary) << std::string(100, '\x55');
  std::vector<std::string> raw = {"loader", "-dq34", name, "-auto", "caf\xc3\xa9"};
  std::vector<char*> argv;
  for (std::string& arg : raw) argv.push_back(arg.data());

  const std::vector<wxString> args = ArgumentsFromBytes(int(argv.size()), argv.data());
  ASSERT_EQ(args.size(), raw.size());
  EXPECT_EQ(args[3], "-auto");
  EXPECT_EQ(args[4], wxString::FromUTF8("caf\xc3\xa9"));
  EXPECT_EQ(std::string(args[2].fn_str()), name);
  EXPECT_TRUE(wxFFile(args[2], "rb").IsOpened());

  // The command line loads the file, and "-auto" stays an option.
  CUpgradeSetup setup;
  std::vector<wxChar*> wide;
  for (const wxString& arg : args) wide.push_back(const_cast<wxChar*>(arg.wc_str()));
  EXPECT_TRUE(setup.ParseCommandLine(4, wide.data()));
  EXPECT_TRUE(setup.m_auto);
  EXPECT_EQ(setup.m_dq34.GetImageSize(0), 100u);

  const std::vector<std::string> readable = ReadableArguments(int(argv.size()), argv.data());
  EXPECT_EQ(readable[2], testing::TempDir() + "img??.bin");
  EXPECT_EQ(readable[4], raw[4]);
  std::remove(name.c_str());
}

}  // namespace

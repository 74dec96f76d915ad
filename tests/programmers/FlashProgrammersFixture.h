// A simulated unit with the display controller, the LW82 board and the LW82R board, and
// one call that runs any of their programmers once, as one attempt of its step does.
#pragma once

#include <wx/string.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "programmers/LcdProgrammer.h"
#include "programmers/Lw82Programmer.h"
#include "programmers/Lw82rProgrammer.h"
#include "sim/SimLcdController.h"
#include "sim/SimLw82Board.h"
#include "sim/SimLw82rBoard.h"
#include "support/WaitFor.h"
#include "tests/programmers/ProgrammerFixture.h"

namespace flashtest {

enum class Module { kLcd, kLw82, kLw82r };

inline const char* Name(Module module) {
  switch (module) {
    case Module::kLcd:
      return "LCD";
    case Module::kLw82:
      return "LW82";
    case Module::kLw82r:
      return "LW82R";
  }
  return "?";
}

class FlashProgrammersFixture : public programmertest::ProgrammerFixture {
 protected:
  void SetUp() override {
    ProgrammerFixture::SetUp();
    unit.AddModule(CSimModule::kLcd, lcd);
    unit.AddModule(CSimModule::kLw82, lw82);
    unit.AddModule(CSimModule::kLw82r, lw82r);
    // The board holds the image except its last sector, so a run sends one sector.
    HoldOnBoard({CLw82rProgrammer::kSectorCount - 1});
  }

  bool Run(Module module) {
    switch (module) {
      case Module::kLcd:
        return CLcdProgrammer(setup, *transfer).Run();
      case Module::kLw82:
        return CLw82Programmer(setup, *transfer).Run();
      case Module::kLw82r:
        return CLw82rProgrammer(setup, *transfer).Run();
    }
    return false;
  }

  const wxString& Result(Module module) const {
    return setup.m_result[module == Module::kLcd ? COMPONENT_LCD : COMPONENT_VIDEO1];
  }

  // The unit back in its text protocol, ready for the next load.
  bool BackToText() {
    return testsupport::WaitFor([&] { return unit.ActivePiece() == CSimPiece::kTextPiece; },
                                testsupport::kWaitLimit);
  }

  std::string Lw82rImage() {
    return programmertest::AsString(setup.m_lw82r.GetImageData(0), setup.m_lw82r.GetImageSize(0));
  }

  // The LW82R board holds the image except for the given sectors, which hold other bytes.
  void HoldOnBoard(const std::vector<size_t>& differing) {
    std::string content = Lw82rImage();
    for (size_t sector : differing) {
      const size_t at = sector * CLw82rProgrammer::kSectorBytes + 17;
      content[at] = static_cast<char>(content[at] ^ 0x5A);
    }
    lw82r->Flash().Write(0, content);
  }

  std::shared_ptr<CSimLcdController> lcd = std::make_shared<CSimLcdController>();
  std::shared_ptr<CSimLw82Board> lw82 = std::make_shared<CSimLw82Board>();
  std::shared_ptr<CSimLw82rBoard> lw82r = std::make_shared<CSimLw82rBoard>();
};

}  // namespace flashtest

// unitsim: a simulated Q82A/Q86 unit on a pseudo-terminal, for trying the loader or a
// terminal program by hand. Prints the slave path on its first line, then serves until
// SIGINT/SIGTERM or the end of its standard input; lines typed on standard input go to
// the loader as if the unit had sent them, except "!power MODE", which power-cycles it.
#include <getopt.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "sim/SimBootLoader.h"
#include "sim/SimDq34.h"
#include "sim/SimDsp.h"
#include "sim/SimLcdController.h"
#include "sim/SimLw82Board.h"
#include "sim/SimLw82rBoard.h"
#include "sim/SimLumoraCard.h"
#include "sim/SimUnit.h"
#include "sim/SimVideoMcu.h"
#include "sim/SimVxp.h"
#include "sim/SimZp61Module.h"

namespace {

constexpr int kStdinBufferBytes = 1024;

int g_signalPipe[2] = {-1, -1};

void OnSignal(int) {
  const char byte = 1;
  [[maybe_unused]] const ssize_t ignored = write(g_signalPipe[1], &byte, 1);
}

void Usage(FILE* out) {
  fputs(
      "usage: unitsim [options]\n"
      "Opens a pseudo-terminal, prints its slave path and answers the unit's text\n"
      "protocol (115200 baud, 8N1) on it until interrupted or standard input ends.\n"
      "\n"
      "identity:\n"
      "  --model NAME            Q86, Q82A (any case) or Recover          [Q86]\n"
      "  --build KEY             Main.Build answer                 [MODEL_LW82R]\n"
      "  --serial TEXT           Main.Serial answer\n"
      "  --config HEX8           Video.Config answer                 [20000001]\n"
      "  --main-version V, --lcd-version V, --dsp-version V, --video-version V,\n"
      "  --video-mcu-version V, --video-vxp-version V, --lumora-version V\n"
      "                          module versions; an empty V makes the module absent\n"
      "  --set KEY=VALUE         any other stored key (repeatable)\n"
      "  --boot-loader           sit in the main MCU's serial boot loader (9600 baud)\n"
      "  --boot-status HEX       every status read answers these bytes instead of\n"
      "                          SRD 80 and SRD1 (0C once the ID was verified)\n"
      "  --id-code HEX           the 7-byte ID code the boot loader holds [FF x 7]\n"
      "  --boot-when-missing     after a main-firmware load cut short, power cycles\n"
      "                          come up in the boot loader\n"
      "  --lumora-card SCRIPT    what the Lumora card does once started: usb, internet,\n"
      "                          server-error or install-error:CODE          [usb]\n"
      "faults:\n"
      "  --echo                  echo every received line before answering\n"
      "  --noise N               N noise lines after every received line\n"
      "  --noise-every MS        an unsolicited noise line every MS ms\n"
      "  --delay MS              answers leave MS ms after their command\n"
      "  --silent                answer nothing\n"
      "  --upper-case-keys       answer keys in upper case\n"
      "  --wrong-answer MODE     other | dot | last-dot\n"
      "  --hang-up-after N       close the line on the N-th received line\n"
      "  --load-fault F          silent-after-boot | no-upgrade-ok | no-ready-line\n"
      "  --boot-fault F          no-version | no-baud-echo | bad-status |\n"
      "                          id-not-verified | reject-sum | no-ready-line\n"
      "  --main-fault F:N        no-ack | wrong-ack | hang-up at main firmware block N\n"
      "                          (counted from 0 in the order sent)\n"
      "  --main-wrong-crc        the main firmware loader answers a wrong CRC-32\n"
      "  --ack-delay MS          the main firmware loader acknowledges blocks MS ms late\n"
      "line:\n"
      "  --pace BAUD|slave       emulate the line rate (slave: the rate set on the port)\n"
      "  --any-baud              answer at any baud rate (default: 115200 only)\n"
      "output:\n"
      "  --quiet                 do not log the traffic on standard error\n"
      "  --ignore-stdin          serve until a signal only (for running in the background)\n"
      "  --flash-dir DIR         at the end, write the flash of the main MCU, the LCD and the\n"
      "                          ZP61 sections to DIR (main.bin, lcd.bin, zp61-N.bin)\n"
      "  --help\n"
      "standard input: a line goes to the loader as if the unit sent it; the line\n"
      "  \"!power normal|recovery|boot-loader\" power-cycles the unit instead.\n",
      out);
}

bool ParseCount(const char* text, long& value) {
  char* end = nullptr;
  value = strtol(text, &end, 10);
  return *text != '\0' && *end == '\0' && value >= 0;
}

// "8000" -> the bytes 0x80 0x00; an empty text is no bytes.
bool ParseHexBytes(const char* text, std::string& bytes) {
  const size_t length = strlen(text);
  if (length % 2 != 0 || strspn(text, "0123456789abcdefABCDEF") != length) return false;
  bytes.clear();
  for (size_t i = 0; i < length; i += 2) {
    bytes += static_cast<char>(std::stoi(std::string(text + i, 2), nullptr, 16));
  }
  return true;
}

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  return text;
}

std::string Printable(const std::string& text) {
  std::string out;
  for (const unsigned char c : text) {
    if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      char escaped[8];
      snprintf(escaped, sizeof escaped, "\\x%02X", c);
      out += escaped;
    }
  }
  return out;
}

void LogEvent(const CSimEvent& event) {
  const char* tag = "";
  switch (event.kind) {
    case CSimEventKind::kReceivedLine:
      tag = "<- ";
      break;
    case CSimEventKind::kWrongBaudLine:
      tag = "<- (wrong baud, ignored) ";
      break;
    case CSimEventKind::kOverlongLine:
      tag = "<- (overlong, discarded) ";
      break;
    case CSimEventKind::kSentLine:
      tag = "-> ";
      break;
    case CSimEventKind::kSwitch:
      tag = "switched to ";
      break;
    case CSimEventKind::kHangUp:
      tag = "hung up";
      break;
    case CSimEventKind::kPowerCycle:
      tag = "power cycle, up in ";
      break;
    case CSimEventKind::kStage:
      tag = "stage: ";
      break;
    case CSimEventKind::kBlock:
      tag = "";
      break;
    case CSimEventKind::kFault:
      tag = "fault: ";
      break;
    case CSimEventKind::kError:
      tag = "loader error: ";
      break;
    case CSimEventKind::kNote:
      tag = "note: ";
      break;
  }
  fprintf(stderr, "[%d baud] %s%s\n", event.baud, tag, Printable(event.text).c_str());
}

enum Option {
  kModel = 256,
  kBuild,
  kSerial,
  kConfig,
  kMainVersion,
  kLcdVersion,
  kDspVersion,
  kVideoVersion,
  kVideoMcuVersion,
  kVideoVxpVersion,
  kLumoraVersion,
  kSet,
  kBootLoader,
  kBootStatus,
  kIdCode,
  kBootWhenMissing,
  kLoadFault,
  kBootFault,
  kMainFault,
  kMainWrongCrc,
  kAckDelay,
  kLumoraCard,
  kEcho,
  kNoise,
  kNoiseEvery,
  kDelay,
  kSilent,
  kUpperCaseKeys,
  kWrongAnswer,
  kHangUpAfter,
  kPace,
  kAnyBaud,
  kQuiet,
  kIgnoreStdin,
  kFlashDir,
  kHelp,
};

const option kOptions[] = {
    {"model", required_argument, nullptr, kModel},
    {"build", required_argument, nullptr, kBuild},
    {"serial", required_argument, nullptr, kSerial},
    {"config", required_argument, nullptr, kConfig},
    {"main-version", required_argument, nullptr, kMainVersion},
    {"lcd-version", required_argument, nullptr, kLcdVersion},
    {"dsp-version", required_argument, nullptr, kDspVersion},
    {"video-version", required_argument, nullptr, kVideoVersion},
    {"video-mcu-version", required_argument, nullptr, kVideoMcuVersion},
    {"video-vxp-version", required_argument, nullptr, kVideoVxpVersion},
    {"lumora-version", required_argument, nullptr, kLumoraVersion},
    {"set", required_argument, nullptr, kSet},
    {"boot-loader", no_argument, nullptr, kBootLoader},
    {"boot-status", required_argument, nullptr, kBootStatus},
    {"id-code", required_argument, nullptr, kIdCode},
    {"boot-when-missing", no_argument, nullptr, kBootWhenMissing},
    {"load-fault", required_argument, nullptr, kLoadFault},
    {"boot-fault", required_argument, nullptr, kBootFault},
    {"main-fault", required_argument, nullptr, kMainFault},
    {"main-wrong-crc", no_argument, nullptr, kMainWrongCrc},
    {"ack-delay", required_argument, nullptr, kAckDelay},
    {"lumora-card", required_argument, nullptr, kLumoraCard},
    {"echo", no_argument, nullptr, kEcho},
    {"noise", required_argument, nullptr, kNoise},
    {"noise-every", required_argument, nullptr, kNoiseEvery},
    {"delay", required_argument, nullptr, kDelay},
    {"silent", no_argument, nullptr, kSilent},
    {"upper-case-keys", no_argument, nullptr, kUpperCaseKeys},
    {"wrong-answer", required_argument, nullptr, kWrongAnswer},
    {"hang-up-after", required_argument, nullptr, kHangUpAfter},
    {"pace", required_argument, nullptr, kPace},
    {"any-baud", no_argument, nullptr, kAnyBaud},
    {"quiet", no_argument, nullptr, kQuiet},
    {"ignore-stdin", no_argument, nullptr, kIgnoreStdin},
    {"flash-dir", required_argument, nullptr, kFlashDir},
    {"help", no_argument, nullptr, kHelp},
    {nullptr, 0, nullptr, 0},
};

struct Settings {
  CSimIdentity identity;
  bool buildGiven = false;
  std::vector<std::pair<std::string, std::string>> extra;
  bool bootLoader = false;
  bool bootStatusGiven = false;
  std::string bootStatus;
  bool idCodeGiven = false;
  std::string idCode;
  bool bootWhenMissing = false;
  CSimLoadFault loadFault = CSimLoadFault::kNone;
  CSimBootFault bootFault = CSimBootFault::kNone;
  CSimBlockFault mainFault = CSimBlockFault::kNone;
  long mainFaultBlock = 0;
  bool mainWrongCrc = false;
  long ackDelay = 0;
  CSimLumoraCard::Script lumoraCard = CSimLumoraCard::UsbFound();
  bool echo = false;
  long noise = 0;
  long noiseEvery = 0;
  long delay = 0;
  bool silent = false;
  bool upperCaseKeys = false;
  CSimWrongAnswer wrongAnswer = CSimWrongAnswer::kNone;
  long hangUpAfter = 0;
  int pace = 0;
  bool anyBaud = false;
  bool quiet = false;
  bool ignoreStdin = false;
  std::string flashDir;
};

const char* VersionKey(int option) {
  switch (option) {
    case kMainVersion:
      return "Main.Version";
    case kLcdVersion:
      return "LCD.Version";
    case kDspVersion:
      return "DSP.Version";
    case kVideoVersion:
      return "Video.Version";
    case kVideoMcuVersion:
      return "Video.Version.MCU";
    case kVideoVxpVersion:
      return "Video.Version.VXP";
    case kLumoraVersion:
      return "Lumora.Version";
    default:
      return nullptr;
  }
}

bool ParseFault(int option, const char* name, Settings& settings) {
  static const std::pair<const char*, CSimLoadFault> kLoad[] = {
      {"silent-after-boot", CSimLoadFault::kSilentAfterBoot},
      {"no-upgrade-ok", CSimLoadFault::kNoUpgradeOk},
      {"no-ready-line", CSimLoadFault::kNoReadyLine},
  };
  static const std::pair<const char*, CSimBootFault> kBoot[] = {
      {"no-version", CSimBootFault::kNoVersion}, {"no-baud-echo", CSimBootFault::kNoBaudEcho},
      {"bad-status", CSimBootFault::kBadStatus}, {"id-not-verified", CSimBootFault::kIdNotVerified},
      {"reject-sum", CSimBootFault::kRejectSum}, {"no-ready-line", CSimBootFault::kNoReadyLine},
  };
  if (option == kLoadFault) {
    for (const auto& [text, fault] : kLoad) {
      if (strcmp(name, text) == 0) settings.loadFault = fault;
    }
    return settings.loadFault != CSimLoadFault::kNone;
  }
  for (const auto& [text, fault] : kBoot) {
    if (strcmp(name, text) == 0) settings.bootFault = fault;
  }
  return settings.bootFault != CSimBootFault::kNone;
}

// "no-ack:12" and the like.
bool ParseBlockFault(const char* text, Settings& settings) {
  static const std::pair<const char*, CSimBlockFault> kFaults[] = {
      {"no-ack", CSimBlockFault::kNoAck},
      {"wrong-ack", CSimBlockFault::kWrongAck},
      {"hang-up", CSimBlockFault::kHangUp},
  };
  const char* colon = strchr(text, ':');
  if (!colon || !ParseCount(colon + 1, settings.mainFaultBlock)) return false;
  const std::string name(text, static_cast<size_t>(colon - text));
  for (const auto& [faultName, fault] : kFaults) {
    if (name == faultName) settings.mainFault = fault;
  }
  return settings.mainFault != CSimBlockFault::kNone;
}

// Returns 0 to go on, otherwise the exit status.
int ParseArguments(int argc, char** argv, Settings& settings) {
  int option;
  while ((option = getopt_long(argc, argv, "", kOptions, nullptr)) != -1) {
    long number = 0;
    const bool counted = optarg && ParseCount(optarg, number);
    if (const char* key = VersionKey(option)) {
      settings.identity.versions[key] = optarg;
      continue;
    }
    switch (option) {
      case kModel:
        settings.identity.model = optarg;
        break;
      case kBuild:
        settings.identity.build = optarg;
        settings.buildGiven = true;
        break;
      case kSerial:
        settings.identity.serial = optarg;
        break;
      case kConfig:
        settings.identity.config = optarg;
        break;
      case kSet: {
        const char* equals = strchr(optarg, '=');
        if (!equals || equals == optarg) {
          fprintf(stderr, "unitsim: --set needs KEY=VALUE, not \"%s\"\n", optarg);
          return 2;
        }
        settings.extra.emplace_back(std::string(optarg, static_cast<size_t>(equals - optarg)),
                                    std::string(equals + 1));
        break;
      }
      case kBootLoader:
        settings.bootLoader = true;
        break;
      case kBootStatus:
        settings.bootStatusGiven = true;
        if (!ParseHexBytes(optarg, settings.bootStatus)) {
          fprintf(stderr, "unitsim: --boot-status takes hexadecimal bytes, not \"%s\"\n", optarg);
          return 2;
        }
        break;
      case kIdCode:
        settings.idCodeGiven = true;
        if (!ParseHexBytes(optarg, settings.idCode) ||
            settings.idCode.size() != CSimBootLoader::kIdBytes) {
          fprintf(stderr, "unitsim: --id-code takes 7 hexadecimal bytes, not \"%s\"\n", optarg);
          return 2;
        }
        break;
      case kBootWhenMissing:
        settings.bootWhenMissing = true;
        break;
      case kLoadFault:
      case kBootFault:
        if (!ParseFault(option, optarg, settings)) {
          fprintf(stderr, "unitsim: unknown fault \"%s\" (see --help)\n", optarg);
          return 2;
        }
        break;
      case kMainFault:
        if (!ParseBlockFault(optarg, settings)) {
          fprintf(stderr, "unitsim: --main-fault takes no-ack:N, wrong-ack:N or hang-up:N\n");
          return 2;
        }
        break;
      case kMainWrongCrc:
        settings.mainWrongCrc = true;
        break;
      case kLumoraCard: {
        const std::string script = optarg;
        const std::string installError = "install-error:";
        long code = 0;
        if (script == "usb") {
          settings.lumoraCard = CSimLumoraCard::UsbFound();
        } else if (script == "internet") {
          settings.lumoraCard = CSimLumoraCard::UsbMissingThenInternet();
        } else if (script == "server-error") {
          settings.lumoraCard = CSimLumoraCard::ServerError(1);
        } else if (script.compare(0, installError.size(), installError) == 0 &&
                   ParseCount(optarg + installError.size(), code) && code > 0) {
          settings.lumoraCard = CSimLumoraCard::InstallError(static_cast<int>(code));
        } else {
          fprintf(stderr,
                  "unitsim: --lumora-card takes usb, internet, server-error or "
                  "install-error:CODE\n");
          return 2;
        }
        break;
      }
      case kEcho:
        settings.echo = true;
        break;
      case kSilent:
        settings.silent = true;
        break;
      case kUpperCaseKeys:
        settings.upperCaseKeys = true;
        break;
      case kAnyBaud:
        settings.anyBaud = true;
        break;
      case kQuiet:
        settings.quiet = true;
        break;
      case kIgnoreStdin:
        settings.ignoreStdin = true;
        break;
      case kFlashDir:
        settings.flashDir = optarg;
        break;
      case kNoise:
      case kNoiseEvery:
      case kDelay:
      case kHangUpAfter:
      case kAckDelay:
        if (!counted) {
          fprintf(stderr, "unitsim: \"%s\" is not a count\n", optarg);
          return 2;
        }
        (option == kNoise        ? settings.noise
         : option == kNoiseEvery ? settings.noiseEvery
         : option == kDelay      ? settings.delay
         : option == kAckDelay   ? settings.ackDelay
                                 : settings.hangUpAfter) = number;
        break;
      case kWrongAnswer:
        if (strcmp(optarg, "other") == 0) {
          settings.wrongAnswer = CSimWrongAnswer::kOtherKey;
        } else if (strcmp(optarg, "dot") == 0) {
          settings.wrongAnswer = CSimWrongAnswer::kDotReplaced;
        } else if (strcmp(optarg, "last-dot") == 0) {
          settings.wrongAnswer = CSimWrongAnswer::kLastDotReplaced;
        } else {
          fprintf(stderr, "unitsim: --wrong-answer takes other, dot or last-dot\n");
          return 2;
        }
        break;
      case kPace:
        if (strcmp(optarg, "slave") == 0) {
          settings.pace = CSimUnit::kPaceAtSlaveRate;
        } else if (counted && number > 0) {
          settings.pace = static_cast<int>(number);
        } else {
          fprintf(stderr, "unitsim: --pace takes a baud rate or \"slave\"\n");
          return 2;
        }
        break;
      case kHelp:
        Usage(stdout);
        return -1;
      default:
        Usage(stderr);
        return 2;
    }
  }
  if (optind < argc) {
    fprintf(stderr, "unitsim: unexpected argument \"%s\"\n", argv[optind]);
    return 2;
  }
  if (!settings.buildGiven && settings.identity.model != "Recover") {
    settings.identity.build = Upper(settings.identity.model) + "_LW82R";
  }
  return 0;
}

void Configure(CSimUnit& unit, const Settings& settings,
               const std::shared_ptr<CSimLcdController>& lcd) {
  CSimTextProtocol& text = unit.Text();
  for (const auto& [key, value] : settings.extra) text.SetValue(key, value);
  text.SetEcho(settings.echo);
  text.SetNoiseLines(static_cast<int>(settings.noise));
  text.SetNoiseInterval(std::chrono::milliseconds(settings.noiseEvery));
  text.SetAnswerDelay(std::chrono::milliseconds(settings.delay));
  text.SetSilent(settings.silent);
  text.SetUpperCaseKeys(settings.upperCaseKeys);
  text.SetWrongAnswer(settings.wrongAnswer);
  text.SetHangUpAfterLines(static_cast<int>(settings.hangUpAfter));
  unit.SetPacingBaud(settings.pace);
  unit.SetBaudCheck(!settings.anyBaud);
  unit.Modules().SetFault(settings.loadFault);
  unit.SetBootLoaderWhenFirmwareMissing(settings.bootWhenMissing);
  CSimMainFirmware& main = unit.MainFirmware();
  main.Receiver().SetFault(settings.mainFault, static_cast<size_t>(settings.mainFaultBlock));
  main.Receiver().SetAckDelay(std::chrono::milliseconds(settings.ackDelay));
  main.SetWrongChecksum(settings.mainWrongCrc);
  CSimBootLoader& boot = *unit.BootLoader();
  boot.SetFault(settings.bootFault);
  if (settings.bootStatusGiven) boot.SetStatusBytes(settings.bootStatus);
  if (settings.idCodeGiven) boot.SetIdCode(settings.idCode);
  // The display controller and the video boards take their loaders; the LW82R board
  // starts erased, so every sector differs.
  unit.AddModule(CSimModule::kLcd, lcd);
  unit.AddModule(CSimModule::kLw82, std::make_shared<CSimLw82Board>());
  unit.AddModule(CSimModule::kLw82r, std::make_shared<CSimLw82rBoard>());
}

// Writes one module's flash as it is now; says on standard error when it cannot.
void WriteFlash(const std::string& path, const CSimFlash& flash) {
  const std::string bytes = flash.Bytes();
  FILE* file = fopen(path.c_str(), "wb");
  if (file == nullptr || fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() ||
      fclose(file) != 0) {
    fprintf(stderr, "unitsim: cannot write %s: %s\n", path.c_str(), strerror(errno));
  }
}

// "!power normal|recovery|boot-loader"; false when line is no such command.
bool PowerCommand(CSimUnit& unit, const std::string& line) {
  static const std::pair<const char*, CSimPowerMode> kModes[] = {
      {"!power normal", CSimPowerMode::kNormal},
      {"!power recovery", CSimPowerMode::kRecovery},
      {"!power boot-loader", CSimPowerMode::kBootLoader},
  };
  for (const auto& [command, mode] : kModes) {
    if (line == command) {
      unit.PowerCycle(mode);
      return true;
    }
  }
  if (line.rfind("!power", 0) == 0) {
    fprintf(stderr, "unitsim: !power takes normal, recovery or boot-loader\n");
    return true;
  }
  return false;
}

// Forwards standard input line by line; false at its end.
bool ForwardInput(CSimUnit& unit, std::string& pending) {
  char buffer[kStdinBufferBytes];
  const ssize_t count = read(STDIN_FILENO, buffer, sizeof buffer);
  if (count <= 0) return false;
  pending.append(buffer, static_cast<size_t>(count));
  size_t end;
  while ((end = pending.find('\n')) != std::string::npos) {
    std::string line = pending.substr(0, end);
    pending.erase(0, end + 1);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || PowerCommand(unit, line)) continue;
    unit.Send(CSimTextProtocol::Frame(line));
    unit.Transcript().Add(CSimEventKind::kSentLine, line, unit.SlaveBaud());
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Settings settings;
  const int status = ParseArguments(argc, argv, settings);
  if (status != 0) return status < 0 ? 0 : status;

  if (pipe(g_signalPipe) != 0) {
    perror("unitsim: pipe");
    return 1;
  }
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);

  CSimUnit unit(settings.identity);
  if (!unit.IsOk()) {
    fprintf(stderr, "unitsim: cannot open a pseudo-terminal: %s\n", unit.Error().c_str());
    return 1;
  }
  unit.Transcript().SetListener([quiet = settings.quiet](const CSimEvent& event) {
    if (!quiet) LogEvent(event);
    if (event.kind == CSimEventKind::kHangUp) OnSignal(0);
  });
  const auto lcd = std::make_shared<CSimLcdController>();
  Configure(unit, settings, lcd);
  unit.AddModule(CSimModule::kDsp, std::make_shared<CSimDsp>());
  unit.AddModule(CSimModule::kDq34, std::make_shared<CSimDq34>());
  // The video modules answer behind their module loaders whichever one the loader sends.
  const auto zp61 = std::make_shared<CSimZp61Module>();
  unit.AddModule(CSimModule::kZp61, zp61);
  unit.AddModule(CSimModule::kVideoMcu, std::make_shared<CSimVideoMcu>());
  unit.AddModule(CSimModule::kVideoVxp, std::make_shared<CSimVxp>());
  auto card = std::make_shared<CSimLumoraCard>(settings.identity.model);
  card->SetScript(settings.lumoraCard);
  unit.AddModule(CSimModule::kLumora, card);
  if (settings.bootLoader) unit.PowerCycle(CSimPowerMode::kBootLoader);

  printf("%s\n", unit.SlavePath().c_str());
  fflush(stdout);

  std::string pending;
  pollfd fds[2] = {{g_signalPipe[0], POLLIN, 0},
                   {settings.ignoreStdin ? -1 : STDIN_FILENO, POLLIN, 0}};
  for (;;) {
    if (poll(fds, 2, -1) < 0) continue;
    if (fds[0].revents) break;
    if (fds[1].revents && !ForwardInput(unit, pending)) break;
  }
  if (!settings.flashDir.empty()) {
    WriteFlash(settings.flashDir + "/main.bin", unit.MainFirmware().Flash());
    WriteFlash(settings.flashDir + "/lcd.bin", lcd->Flash());
    for (int section = 0; section < CSimZp61Module::kSectionCount; ++section) {
      WriteFlash(settings.flashDir + "/zp61-" + std::to_string(section) + ".bin",
                 zp61->Flash(section));
    }
  }
  return unit.IsHungUp() ? 3 : 0;
}

/*
 * Turns the contents of an installer into three YAML texts and puts them into a folder.
 * manifestCommand reads the arguments and the installer and calls wingetManifest, which checks the
 * id and the address before factsOf takes the release, hash, names and licence from the installer.
 * The three file builders lay out that one set of facts, which keeps their shared fields equal.
 * The output folder is not touched until all the texts exist; writeFolder then shows them with one
 * rename. Refusals travel as FormatError to manifestCommand, which reports them and returns 1.
 */
#include "tools/quil-pack/winget_manifest.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>

#include "licence/licence_plain_text.h"
#include "payload/settings/localized_message.h"
#include "payload/settings/settings_format.h"
#include "payload/settings/support_page.h"
#include "payload/source_files.h"
#include "support/ascii_case.h"
#include "support/decimal_text.h"
#include "support/errors.h"
#include "support/sha256.h"
#include "support/text_codecs.h"
#include "tools/pe/pe_version_info.h"
#include "tools/quil-pack/installer_file.h"
#include "tools/quil-pack/installer_interface.h"
#include "tools/quil-pack/resource_checks.h"
#include "tools/quil-pack/yaml_text.h"

namespace quil {
namespace {

namespace fs = std::filesystem;

// Goes into both the schema line at the head of each file and its ManifestVersion, so the two
// cannot drift apart.
constexpr std::string_view kManifestVersion = "1.6.0";
constexpr std::u16string_view kLocale = u"en-US";
// The longest texts the format allows for the fields that take the installer's texts.
constexpr std::size_t kMaxAgreement = 10000;
constexpr std::size_t kMaxAgreementLabel = 100;

// Characters, as the format counts them (a surrogate pair is one).
std::size_t characters(std::u16string_view text) {
  std::size_t count = 0;
  // Leaves out the second half of a surrogate pair, so the pair counts by its first half: a letter
  // and one emoji are three units and two characters.
  for (char16_t c : text) count += c < 0xDC00 || c > 0xDFFF;
  return count;
}

std::string utf8(std::u16string_view text) { return encodeUtf8String(text); }

[[noreturn]] void refuse(std::u16string message) { throw FormatError(std::move(message)); }

bool isControl(char16_t c) { return c < 0x20 || c == 0x7F; }

// The package identifier of the format: two to eight parts joined by ".", each of 1 to 32
// characters without blanks, controls or \ / : * ? " < > |; 128 characters at most.
void checkPackageId(std::u16string_view id) {
  const std::u16string_view forbidden = u"\\/:*?\"<>|";
  // Dots separate the parts, so the count starts at one: "A.B" has one dot and two parts. `length`
  // belongs to the part being read.
  std::size_t parts = 1, length = 0;
  bool good = !id.empty() && characters(id) <= 128;
  for (char16_t c : id) {
    if (c == u'.') {
      // A length of 0 at a dot means an empty part, from a leading dot or two in a row. A trailing
      // dot is caught after the loop.
      good = good && length > 0;
      ++parts;
      length = 0;
      continue;
    }
    good = good && !isControl(c) && c != u' ' && c != 0xA0 && c != 0x3000 &&
           forbidden.find(c) == std::u16string_view::npos;
    length += c < 0xDC00 || c > 0xDFFF;
    // Tested with each character, because the next dot sets the length back to 0 and a long part
    // would be forgotten.
    good = good && length <= 32;
  }
  // The last part has no dot after it, so its emptiness is tested here, together with the number
  // of parts.
  good = good && length > 0 && parts >= 2 && parts <= 8;
  if (!good) {
    refuse(u"the package id \"" + std::u16string(id) +
           u"\" is not of the form PUBLISHER.PRODUCT: two to eight parts joined by dots, each of "
           u"1 to 32 characters without spaces or \\ / : * ? \" < > |");
  }
}

// An address the format takes: "http://" or "https://" and more, 2048 characters at most, and
// no blank or control character, which no address holds.
bool isWebAddress(std::u16string_view address) {
  std::size_t scheme = startsWithIgnoringAsciiCase(address, u"https://")  ? 8
                       : startsWithIgnoringAsciiCase(address, u"http://") ? 7
                                                                          : 0;
  if (scheme == 0 || address.size() <= scheme || characters(address) > 2048) return false;
  for (char16_t c : address) {
    if (isControl(c) || c == u' ') return false;
  }
  return true;
}

// The text of one key of a language block (the last one, as the installer reads them).
payload::settings::TextTable textTable(const payload::settings::LanguageBlock& block) {
  payload::settings::TextTable table;
  for (const auto& [key, text] : block.texts) table[key] = text;
  return table;
}

std::u16string requiredText(const payload::settings::TextTable& texts, std::u16string_view key,
                            std::u16string_view environmentName) {
  // Looked up before it is resolved, so that the refusal can name the missing key.
  if (texts.find(key) == texts.end()) {
    refuse(u"the installer's English texts have no " + std::u16string(key));
  }
  return payload::settings::LocalizedMessage(std::u16string(key), {std::u16string(environmentName)})
      .resolve(texts);
}

// Both limits are inclusive and count characters, not UTF-16 units, so a text with surrogate pairs
// may be longer in units than `most`.
void checkLength(std::u16string_view field, std::u16string_view text, std::size_t least,
                 std::size_t most) {
  std::size_t count = characters(text);
  if (count < least || count > most) {
    refuse(u"the manifest's " + std::u16string(field) + u" takes " +
           decimalText(static_cast<std::int64_t>(least)) + u" to " +
           decimalText(static_cast<std::int64_t>(most)) + u" characters, and the installer's \"" +
           std::u16string(text) + u"\" has " + decimalText(static_cast<std::int64_t>(count)));
  }
}

// The release in the installer's version resource ("ProductVersion").
std::u16string releaseOf(const InstallerFile& installer) {
  for (const pe::PeResource& resource : installer.resources) {
    if (resource.type != pe::PeResourceKey::number(pe::kResourceVersion)) continue;
    std::optional<std::u16string> release = pe::versionText(resource.data, u"ProductVersion");
    // The first version resource decides. If its ProductVersion is missing or empty, the loop ends
    // and the refusal at the bottom follows; later version resources are not tried.
    if (!release || release->empty()) break;
    const std::u16string_view forbidden = u"\\/:*?\"<>|";
    for (char16_t c : *release) {
      if (isControl(c) || forbidden.find(c) != std::u16string_view::npos) {
        refuse(u"the installer's release \"" + *release +
               u"\" holds a character that a package "
               u"version may not");
      }
    }
    // Refused, not shortened: the release is written as it stands into PackageVersion and
    // DisplayVersion.
    if (characters(*release) > 128)
      refuse(u"the installer's release is longer than 128 characters");
    return *release;
  }
  refuse(
      u"the installer carries no version resource with a ProductVersion, so its release is "
      u"unknown");
}

// What the manifest takes from the installer.
struct InstallerFacts {
  std::u16string release;
  std::u16string sha256;
  std::u16string productCode;   // the entry's key name
  std::u16string displayName;   // the entry's "DisplayName" in English
  std::u16string licenceTitle;  // "Terms of Use"
  std::u16string licenceText;   // plain text
  std::optional<std::u16string> supportPage;
};

InstallerFacts factsOf(const Bytes& file) {
  // Whatever `list --installer` refuses, this refuses with the same reason.
  try {
    // The listing's text is thrown away; only whether it can be made matters. An Error of another
    // kind becomes a FormatError with the same message, so callers see one kind of refusal.
    std::ostringstream listing;
    writeInstallerListing(file, listing);
  } catch (const Error& error) {
    refuse(error.message());
  }
  InstallerFile installer(file);
  payload::settings::SettingsDocument settings = checkSettings(installer.settings().data);
  InstallerFacts facts;
  facts.release = releaseOf(installer);
  // Taken over the whole file as given, so the manifest fits only these exact bytes: an installer
  // changed afterwards in any way needs a new manifest.
  facts.sha256 = decodeUtf8(upperHex(sha256(file)));
  const std::u16string& environment = settings.environmentName;
  facts.productCode = entryKeyName(environment);
  checkLength(u"ProductCode", facts.productCode, 1, 255);

  // Points into `settings`, which must live as long as it is used. The code must be exactly "en",
  // and the last such block wins.
  const payload::settings::LanguageBlock* english = nullptr;
  for (const payload::settings::LanguageBlock& block : settings.languages) {
    if (block.code == u"en") english = &block;
  }
  if (english == nullptr) {
    refuse(
        u"the installer's settings have no English texts, which the manifest's default locale "
        u"(en-US) takes");
  }
  payload::settings::TextTable texts = textTable(*english);
  facts.displayName = payload::settings::withEnvironmentName(
      requiredText(texts, u"ProductName", environment), environment);
  // The lower limit is 2, so a name of one character is refused. The upper one of 256 is also what
  // localeFile relies on when it falls back to this name as the description.
  checkLength(u"PackageName", facts.displayName, 2, 256);
  facts.licenceTitle = requiredText(texts, u"EulaTitle", environment);
  // The title serves twice: as the License field, with these limits, and as the label of the
  // agreement, whose limit of 100 localeFile tests for itself.
  checkLength(u"License", facts.licenceTitle, 3, 512);
  // The licence shown with the English texts: the last one of their licence code.
  const payload::settings::LicenceRecord* licence = nullptr;
  for (const payload::settings::LicenceRecord& record : settings.licences) {
    if (record.languageCode == english->licenceCode) licence = &record;
  }
  // Needed before the licence text is read: the pointer stays null when no record carries the
  // English block's licence code.
  if (licence == nullptr) refuse(u"the installer has no licence for its English texts");
  facts.licenceText = licence::licencePlainText(licence->text);
  facts.supportPage = payload::settings::supportPageAddress(texts);
  // An address the format would not take is dropped, not refused, because the files can do without
  // it; both places that write it ask first whether it is there.
  if (facts.supportPage && !isWebAddress(*facts.supportPage)) facts.supportPage.reset();
  return facts;
}

// `type` must be the same word that the file passes to footer, since the schema named here and the
// ManifestType there describe one file.
std::string header(std::string_view type) {
  return "# Made by quil-pack manifest from the installer itself.\n"
         "# yaml-language-server: $schema=https://aka.ms/winget-manifest." +
         std::string(type) + "." + std::string(kManifestVersion) + ".schema.json\n\n";
}

// The fields that tie the three files together as one package version. Each builder takes them
// from here, so they agree to the letter.
std::string identity(const ManifestRequest& request, const InstallerFacts& facts) {
  return "PackageIdentifier: " + yamlQuoted(decodeUtf8(request.packageId)) +
         "\nPackageVersion: " + yamlQuoted(facts.release) + "\n";
}

std::string footer(std::string_view type) {
  return "ManifestType: " + yamlQuoted(decodeUtf8(type)) +
         "\nManifestVersion: " + yamlQuoted(decodeUtf8(kManifestVersion)) + "\n";
}

std::string versionFile(const ManifestRequest& request, const InstallerFacts& facts) {
  return header("version") + identity(request, facts) + "DefaultLocale: " + yamlQuoted(kLocale) +
         "\n" + footer("version");
}

std::string installerFile(const ManifestRequest& request, const InstallerFacts& facts) {
  // Quoted once and used for both silent modes, which therefore run the installer in the same way.
  std::string switches = yamlQuoted(kSilentInstallSwitches);
  std::string text = header("installer") + identity(request, facts);
  text +=
      "InstallerType: \"exe\"\n"
      "Scope: \"user\"\n"
      "InstallModes:\n"
      "- \"interactive\"\n"
      "- \"silent\"\n"
      "- \"silentWithProgress\"\n"
      "# The installer shows no progress: both silent modes install without a window, the\n"
      "# licence accepted in advance.\n"
      "InstallerSwitches:\n"
      "  Silent: " +
      switches +
      "\n"
      "  SilentWithProgress: " +
      switches +
      "\n"
      "# It chooses its folder under the user's Application Data itself and writes its log\n"
      "# only where -logfile and QUILLAVON_LOG say.\n"
      "UnsupportedArguments:\n"
      "- \"log\"\n"
      "- \"location\"\n"
      "# An installation over an existing one replaces it.\n"
      "UpgradeBehavior: \"install\"\n";
  text += "ProductCode: " + yamlQuoted(facts.productCode) + "\n";
  // winget compares these values with the entry of an installed program to recognise the package,
  // so they come from the same facts and constants as the fields above and not from text typed in
  // here.
  text +=
      "AppsAndFeaturesEntries:\n"
      "- DisplayName: " +
      yamlQuoted(facts.displayName) +
      "\n"
      "  Publisher: " +
      yamlQuoted(kEntryPublisher) +
      "\n"
      "  DisplayVersion: " +
      yamlQuoted(facts.release) +
      "\n"
      "  ProductCode: " +
      yamlQuoted(facts.productCode) +
      "\n"
      "  InstallerType: \"exe\"\n";
  text += "# " + std::to_string(kSuccessExitCode) +
          " is the installer's success, which needs no restart.\n"
          "InstallerSuccessCodes:\n"
          "- " +
          std::to_string(kSuccessExitCode) + "\n";
  text += "ExpectedReturnCodes:\n";
  // Writes one item for each failure code, in the table's order. The meaning becomes a YAML
  // comment on the same line, so it must not hold a line break.
  for (const ExitCodeMeaning& exit : kFailureExitCodes) {
    text += "- InstallerReturnCode: " + std::to_string(exit.code) + "  # " +
            std::string(exit.meaning) +
            "\n"
            "  ReturnResponse: " +
            yamlQuoted(decodeUtf8(exit.response)) + "\n";
    // The address goes only with the response that sends the user to support; other codes, or an
    // installer without a usable address, get no such line.
    if (exit.response == "contactSupport" && facts.supportPage) {
      text += "  ReturnResponseUrl: " + yamlQuoted(*facts.supportPage) + "\n";
    }
  }
  text +=
      "Installers:\n"
      "- Architecture: \"x86\"\n"
      "  InstallerUrl: " +
      yamlQuoted(decodeUtf8(request.installerUrl)) +
      "\n"
      "  InstallerSha256: " +
      yamlQuoted(facts.sha256) + "\n";
  return text + footer("installer");
}

std::string localeFile(const ManifestRequest& request, const InstallerFacts& facts,
                       std::ostream& notes) {
  std::string text = header("defaultLocale") + identity(request, facts);
  text += "PackageLocale: " + yamlQuoted(kLocale) + "\n";
  text += "Publisher: " + yamlQuoted(kEntryPublisher) + "\n";
  if (facts.supportPage) text += "PublisherSupportUrl: " + yamlQuoted(*facts.supportPage) + "\n";
  text += "PackageName: " + yamlQuoted(facts.displayName) + "\n";
  text += "License: " + yamlQuoted(facts.licenceTitle) + "\n";
  std::u16string description = facts.displayName + u" streaming client";
  // The added words are 17 characters long, so a name of 239 characters just fits and one of 240
  // would make 257. The name alone has at most 256 after factsOf.
  if (characters(description) > 256) description = facts.displayName;
  text += "ShortDescription: " + yamlQuoted(description) + "\n";
  std::size_t length = characters(facts.licenceText);
  // The label's limit is tighter than that of the License field: a title of 150 characters passes
  // factsOf but leaves the agreement out. An empty licence text leaves it out as well.
  if (length >= 1 && length <= kMaxAgreement &&
      characters(facts.licenceTitle) <= kMaxAgreementLabel) {
    text +=
        "# A silent installation accepts this licence in advance: winget asks for it first.\n"
        "Agreements:\n"
        "- AgreementLabel: " +
        yamlQuoted(facts.licenceTitle) +
        "\n"
        "  Agreement: " +
        yamlQuoted(facts.licenceText) + "\n";
  } else {
    notes << "note: the English licence has " << length
          << " characters of text, and a manifest's agreement 1 to " << kMaxAgreement
          << ": the manifest names the licence by its title only\n";
  }
  return text + footer("defaultLocale");
}

struct CommandLine {
  std::string installer, id, url, folder;
};

// Takes the options in any order, before or after the folder. No value means a bad command line,
// which manifestCommand answers with 2; whether the values themselves are acceptable is decided
// later.
std::optional<CommandLine> parse(const std::vector<std::string>& arguments) {
  CommandLine line;
  std::vector<std::string> positional;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    // Points at the field the option fills; null means the argument is none of the three options.
    std::string* option = arguments[i] == "--installer" ? &line.installer
                          : arguments[i] == "--id"      ? &line.id
                          : arguments[i] == "--url"     ? &line.url
                                                        : nullptr;
    if (option == nullptr) {
      // An unknown option is refused here, as it would otherwise be taken for the output folder.
      if (arguments[i].rfind("--", 0) == 0) return std::nullopt;
      positional.push_back(arguments[i]);
      continue;
    }
    // Empty values are refused, so a field that is already filled means that the option was given
    // twice. An option at the very end has no value to take.
    if (i + 1 >= arguments.size() || !option->empty() || arguments[i + 1].empty()) {
      return std::nullopt;
    }
    *option = arguments[++i];
  }
  // Exactly one folder and all three options are required; there are no defaults.
  if (positional.size() != 1 || positional[0].empty() || line.installer.empty() ||
      line.id.empty() || line.url.empty()) {
    return std::nullopt;
  }
  line.folder = positional[0];
  return line;
}

// Writes the files into a new folder beside `folder` and moves it into place: `folder` shows
// either nothing new or all of them.
void writeFolder(const fs::path& requested, const std::vector<ManifestFile>& files) {
  fs::path folder = fs::absolute(requested).lexically_normal();
  // A trailing slash leaves the path without a last name: "/work/out/" becomes "/work/out" here.
  // The last name and the parent are both needed below.
  if (!folder.has_filename()) folder = folder.parent_path();
  std::u16string shown = payload::pathText(requested);
  // Messages show the path as it was typed, while the tests use the absolute form.
  if (!folder.has_filename() || folder == folder.root_path()) {
    refuse(u"the output folder \"" + shown + u"\" is no folder that can be made");
  }
  std::error_code error;
  // Does not follow links, so a link to an empty folder is refused and not replaced.
  fs::file_status status = fs::symlink_status(folder, error);
  if (fs::exists(status)) {
    if (!fs::is_directory(status) || !fs::is_empty(folder, error) || error) {
      refuse(u"the output folder \"" + shown + u"\" exists and is not an empty folder");
    }
  }
  fs::path parent = folder.parent_path();
  // Only the last folder is made; a missing parent is refused instead of being created.
  if (!fs::is_directory(parent, error)) {
    refuse(u"the folder \"" + payload::pathText(parent) +
           u"\" that is to hold the output does not exist");
  }
  // Made in the same parent, so that the last step is a rename and not a copy. mkdtemp writes its
  // choice over the X's in `pattern`, which then holds the real name.
  std::string pattern = (parent / (folder.filename().string() + ".part-XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    refuse(u"no folder can be made in \"" + payload::pathText(parent) + u"\"");
  }
  fs::path temporary = pattern;
  try {
    mode_t mask = ::umask(0);
    ::umask(mask);
    // mkdtemp makes a folder for its owner only (0700). This gives it the mode of an ordinary new
    // folder, 0755 under a mask of 022.
    fs::permissions(temporary, static_cast<fs::perms>(0777 & ~mask));
    for (const ManifestFile& file : files) {
      std::ofstream out(temporary / file.name, std::ios::binary | std::ios::trunc);
      out << file.text;
      // Closed before the test, because the last bytes may be written only now and a full disk may
      // show itself only here.
      out.close();
      if (!out) refuse(u"the file " + decodeUtf8(file.name) + u" cannot be written");
    }
    // The rename may replace an existing folder only while that is empty. If something was put in
    // after the test above, it fails and the new folder is removed.
    fs::rename(temporary, folder);
  } catch (...) {
    // Uses the form that reports through `error`, so that trouble while cleaning up does not take
    // the place of the first failure.
    fs::remove_all(temporary, error);
    throw;
  }
}

// The text of a command-line argument, which must be UTF-8.
std::u16string argumentText(std::string_view what, const std::string& argument) {
  std::u16string text = decodeUtf8(argument);
  // Text that does not come back as the same bytes was not valid UTF-8. Without this test the
  // manifest could name another id or address than the one typed.
  if (encodeUtf8String(text) != argument) {
    refuse(u"the " + decodeUtf8(what) + u" is not UTF-8 text");
  }
  return text;
}

}  // namespace

std::vector<ManifestFile> wingetManifest(const Bytes& file, const ManifestRequest& request,
                                         std::ostream& notes) {
  // The request is checked before the installer is read, so a mistyped id or address is reported
  // first. The builders decode both strings again and rely on this check.
  checkPackageId(argumentText("package id", request.packageId));
  if (!isWebAddress(argumentText("installer's address", request.installerUrl))) {
    refuse(u"the installer's address \"" + decodeUtf8(request.installerUrl) +
           u"\" is no http:// or https:// address of at most 2048 characters without spaces");
  }
  InstallerFacts facts = factsOf(file);
  const std::string& id = request.packageId;
  // An accepted id holds neither / nor \, so each of these is a plain name inside the output
  // folder. Only the locale file can write to `notes`.
  return {{id + ".yaml", versionFile(request, facts)},
          {id + ".installer.yaml", installerFile(request, facts)},
          {id + ".locale." + utf8(kLocale) + ".yaml", localeFile(request, facts, notes)}};
}

int manifestCommand(const std::vector<std::string>& arguments, std::ostream& out,
                    std::ostream& errors) {
  std::optional<CommandLine> line = parse(arguments);
  if (!line) return 2;
  try {
    std::vector<ManifestFile> files =
        wingetManifest(payload::readSourceFile(line->installer, payload::kMaxProgramFileBytes),
                       ManifestRequest{line->id, line->url}, out);
    // Comes after all three texts are made, so a refused installer leaves no folder behind. The
    // "wrote" lines follow the rename and name the final paths.
    writeFolder(line->folder, files);
    for (const ManifestFile& file : files) {
      out << "wrote " << (fs::path(line->folder) / file.name).string() << "\n";
    }
    return 0;
  } catch (const Error& error) {
    // A refusal and a failure of the file system both end in 1. The second kind comes from the
    // calls in writeFolder that throw by themselves, such as the final rename.
    errors << "quil-pack: " << error.what() << "\n";
  } catch (const fs::filesystem_error& error) {
    errors << "quil-pack: the output folder cannot be written: " << error.code().message() << "\n";
  }
  return 1;
}

}  // namespace quil

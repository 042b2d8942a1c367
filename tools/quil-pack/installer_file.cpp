#include "tools/quil-pack/installer_file.h"

#include <cstddef>
#include <string>

#include "support/errors.h"
#include "support/hex_text.h"
#include "support/text_codecs.h"
#include "support/xml_reader.h"
#include "tools/quil-pack/listing.h"
#include "tools/quil-pack/resource_checks.h"

namespace quil {
namespace {

constexpr std::uint16_t kPkcsSignedData = 2;

const pe::PeResource& requireResource(const std::vector<pe::PeResource>& resources,
                                      std::uint16_t id, std::u16string_view role) {
  const pe::PeResource* found = findResource(
      resources, pe::PeResourceKey::number(pe::kResourceRcData), pe::PeResourceKey::number(id), 0);
  if (found == nullptr) {
    throw FormatError(u"not an installer of ours: it carries no " + std::u16string(role) +
                      u" (language-neutral RT_RCDATA " + pe::PeResourceKey::number(id).describe() +
                      u")");
  }
  return *found;
}

std::string programKind(const pe::PeImage& image) {
  std::string kind = "PE32";
  kind += image.machine() == pe::kPeMachineI386 ? ", Intel 80386" : ", another processor";
  if (image.subsystem() == pe::kPeSubsystemGui) kind += ", Windows GUI";
  if (image.subsystem() == pe::kPeSubsystemConsole) kind += ", console";
  return kind;
}

// Drops a namespace prefix, which manifests may choose freely: "asmv3:requestedExecutionLevel"
// gives "requestedExecutionLevel", and a name without a colon stays whole. The prefix is not
// resolved to its namespace.
std::u16string localName(const std::u16string& name) {
  std::size_t colon = name.find(u':');
  return colon == std::u16string::npos ? name : name.substr(colon + 1);
}

// Searches depth first, the element itself before its children, so the first match in document
// order wins. Null means no match in the whole subtree.
XmlElementPtr findElement(const XmlElementPtr& element, std::u16string_view name) {
  if (!element->isText() && localName(element->name()) == name) return element;
  for (const XmlElementPtr& child : element->children()) {
    if (XmlElementPtr found = findElement(child, name)) return found;
  }
  return nullptr;
}

// "asInvoker", uiAccess; Windows refuses to start a program whose manifest is malformed.
std::string manifestText(const std::vector<pe::PeResource>& resources) {
  for (const pe::PeResource& resource : resources) {
    if (resource.type != pe::PeResourceKey::number(pe::kResourceManifest)) continue;
    QuilBuffer bytes(resource.data);
    XmlElementPtr root = XmlReader::parse(bytes, u"the manifest");
    XmlElementPtr level = findElement(root, u"requestedExecutionLevel");
    if (!level)
      return "resource " + encodeUtf8String(resource.name.describe()) +
             ", no requestedExecutionLevel";
    return "resource " + encodeUtf8String(resource.name.describe()) + ", execution level \"" +
           encodeUtf8String(level->getAttribute(u"level", u"")) + "\", uiAccess \"" +
           encodeUtf8String(level->getAttribute(u"uiAccess", u"")) + "\"";
  }
  return "none";
}

// One line per icon group: its images with their sizes; each must exist with that size.
std::vector<std::string> iconTexts(const std::vector<pe::PeResource>& resources) {
  std::vector<std::string> lines;
  for (const pe::PeResource& group : resources) {
    if (group.type != pe::PeResourceKey::number(pe::kResourceGroupIcon)) continue;
    std::string name = encodeUtf8String(group.name.describe());
    const Bytes& d = group.data;
    if (d.size() < 6 || pe::peRead16(d.data()) != 0 || pe::peRead16(d.data() + 2) != 1) {
      throw FormatError(u"icon " + group.name.describe() + u" is not an icon group");
    }
    std::uint16_t count = pe::peRead16(d.data() + 4);
    if (d.size() < 6 + 14u * count) {
      throw FormatError(u"icon " + group.name.describe() + u" is cut short");
    }
    std::string line = "icon " + name + ":";
    for (std::uint16_t i = 0; i < count; ++i) {
      const std::uint8_t* entry = d.data() + 6 + std::size_t{14} * i;
      unsigned width = entry[0] == 0 ? 256 : entry[0], height = entry[1] == 0 ? 256 : entry[1];
      std::uint16_t bits = pe::peRead16(entry + 6), id = pe::peRead16(entry + 12);
      std::uint32_t size = pe::peRead32(entry + 8);
      const pe::PeResource* image =
          findResource(resources, pe::PeResourceKey::number(pe::kResourceIcon),
                       pe::PeResourceKey::number(id), group.language);
      if (image == nullptr || image->data.size() != size) {
        throw FormatError(u"icon " + group.name.describe() + u" refers to image " +
                          pe::PeResourceKey::number(id).describe() +
                          (image ? u", whose size differs" : u", which is missing"));
      }
      line += (i == 0 ? " " : ", ") + std::to_string(width) + "x" + std::to_string(height) + " " +
              std::to_string(bits) + " bpp";
    }
    lines.push_back(line);
  }
  if (lines.empty()) lines.emplace_back("icon: none");
  return lines;
}

std::string signatureText(const pe::PeImage& image) {
  std::optional<pe::PeCertificate> certificate = image.certificate();
  if (!certificate) return "none";
  std::string size = std::to_string(image.dataDirectory(pe::kPeCertificateDirectory).size);
  if (certificate->type == kPkcsSignedData) {
    return "present, Authenticode (PKCS #7 signed data), " + size + " bytes";
  }
  return "present, certificate type " + std::to_string(certificate->type) + ", " + size + " bytes";
}

// "resource 10/10700/0: offset 0x31000, 1180268 bytes", in the order of the resource tree.
std::vector<std::string> resourceTexts(const std::vector<pe::PeResource>& resources) {
  std::vector<std::string> lines;
  lines.reserve(resources.size());
  for (const pe::PeResource& resource : resources) {
    lines.push_back("resource " + encodeUtf8String(resource.type.describe()) + "/" +
                    encodeUtf8String(resource.name.describe()) + "/" +
                    std::to_string(resource.language) + ": offset " +
                    encodeUtf8String(prefixedHex(resource.fileOffset)) + ", " +
                    std::to_string(resource.data.size()) + " bytes");
  }
  return lines;
}

}  // namespace

// Members are initialised in the order of their declaration, so `image` must stay declared before
// `resources`, which is read from it. The two calls in the body are made only for the exception
// they throw when a resource is missing.
InstallerFile::InstallerFile(Bytes file) : image(std::move(file)), resources(readResources(image)) {
  payload();
  settings();
}

const pe::PeResource& InstallerFile::payload() const {
  return requireResource(resources, kPayloadResource, u"payload archive");
}

const pe::PeResource& InstallerFile::settings() const {
  return requireResource(resources, kSettingsResource, u"settings resource");
}

void writeInstallerListing(const Bytes& file, std::ostream& out) {
  InstallerFile installer(file);
  std::vector<PayloadRecord> records = checkPayload(installer.payload().data);
  payload::settings::SettingsDocument settings = checkSettings(installer.settings().data);
  std::string manifest = manifestText(installer.resources);
  std::vector<std::string> icons = iconTexts(installer.resources);

  out << "program: " << programKind(installer.image) << ", " << file.size() << " bytes\n";
  out << "manifest: " << manifest << "\n";
  for (const std::string& line : icons) out << line << "\n";
  out << "signature: " << signatureText(installer.image) << "\n";
  for (const std::string& line : resourceTexts(installer.resources)) out << line << "\n";
  out << "== payload archive (RT_RCDATA 10700)\n";
  printPayload(records, installer.payload().data.size(), out);
  out << "== settings resource (RT_RCDATA 10800)\n";
  printSettings(settings, installer.settings().data.size(), out);
}

int listInstaller(const Bytes& file, std::u16string_view name, std::ostream& out,
                  std::ostream& errors) {
  try {
    writeInstallerListing(file, out);
    return 0;
  } catch (const Error& error) {
    errors << "quil-pack: " << encodeUtf8String(name) << ": " << error.what() << "\n";
    return 1;
  }
}

}  // namespace quil

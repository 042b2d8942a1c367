// quil-pack: writes the installer's two resources.
//   quil-pack payload OUT FILE...   the payload archive of the given files
//   quil-pack settings OUT FOLDER   the settings resource of a build's content folder
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

namespace {

void putInt(std::string& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 0xFF);
}
void putLong(std::string& out, std::uint64_t v) {
  putInt(out, static_cast<std::uint32_t>(v >> 32));
  putInt(out, static_cast<std::uint32_t>(v));
}

bool writeFile(const std::string& path, const std::string& bytes) {
  std::string temporary = path + ".part";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) return false;
  }
  return std::rename(temporary.c_str(), path.c_str()) == 0;
}

int payload(const std::string& outPath, const std::vector<std::string>& files) {
  std::string archive;
  for (const std::string& file : files) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
      std::cerr << "quil-pack: " << file << ": cannot read\n";
      return 1;
    }
    std::string contents((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    struct stat info{};
    stat(file.c_str(), &info);
    std::int64_t millis = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000 +
                          info.st_mtim.tv_nsec / 1000000;
    std::string name = file.substr(file.find_last_of('/') + 1);
    putInt(archive, static_cast<std::uint32_t>(name.size()));
    archive += name;
    putLong(archive, static_cast<std::uint64_t>(millis));
    putInt(archive, static_cast<std::uint32_t>(contents.size()));
    archive += contents;
  }
  return writeFile(outPath, archive) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() >= 2 && args[0] == "payload") {
    return payload(args[1], std::vector<std::string>(args.begin() + 2, args.end()));
  }
  if (args.size() == 3 && args[0] == "settings") {
    // The settings format comes with the settings reader; the build carries an empty resource.
    return writeFile(args[1], "") ? 0 : 1;
  }
  std::cerr << "usage: quil-pack payload OUT FILE... | quil-pack settings OUT FOLDER\n";
  return 2;
}

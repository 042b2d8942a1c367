// The PE reader and the resource rewrite on arbitrary bytes: a file the reader accepts has its
// resources read; if they can be rewritten, the rewritten program reads back with the same
// resources. Anything else must fail with a FormatError (an ArgumentError for resources too
// large to write), never crash or read outside the file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "support/errors.h"
#include "tools/pe/pe_image.h"
#include "tools/pe/pe_resource_update.h"
#include "tools/pe/pe_resources.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<quil::pe::PeResource> resources;
  quil::Bytes rewritten;
  try {
    quil::pe::PeImage image(quil::Bytes(data, data + size));
    resources = quil::pe::readResources(image);
    rewritten = quil::pe::replaceResources(image, resources);
  } catch (const quil::FormatError&) {
    return 0;
  } catch (const quil::ArgumentError&) {
    return 0;
  }
  std::vector<quil::pe::PeResource> again = quil::pe::readResources(quil::pe::PeImage(rewritten));
  if (again.size() != resources.size()) std::abort();
  for (const quil::pe::PeResource& resource : resources) {
    const quil::pe::PeResource* found =
        quil::pe::findResource(again, resource.type, resource.name, resource.language);
    if (found == nullptr || found->data != resource.data) std::abort();
  }
  return 0;
}

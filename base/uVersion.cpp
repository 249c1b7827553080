// The executable carries a version record laid out like the start of a Windows
// VS_VERSIONINFO resource: the UTF-16 key "VS_VERSION_INFO", then a fixed file
// info block with the 0xFEEF04BD signature. FileVersionText finds it by scanning
// the file, so the same reader works on our ELF files and on PE files with a real
// version resource, and on files that are not the running program (self-update).
#include "uVersionInfo.h"

#include <cstddef>
#include <cstdint>

namespace {
struct TVersionRecord {
    std::uint16_t wLength;
    std::uint16_t wValueLength;
    std::uint16_t wType;
    char16_t szKey[16];
    std::uint16_t wPadding;
    std::uint32_t fixedInfo[13];
};
static_assert(offsetof(TVersionRecord, fixedInfo) == 40, "fixed info must sit on a 32-bit boundary");
} // namespace

extern "C" {
extern const TVersionRecord vorn_file_version_record;
__attribute__((used)) const TVersionRecord vorn_file_version_record = {
    sizeof(TVersionRecord),
    52,
    0,
    u"VS_VERSION_INFO",
    0,
    {0xFEEF04BDu, 0x00010000u, (VORN_VERSION_MAJOR << 16) | VORN_VERSION_MINOR,
     (VORN_VERSION_RELEASE << 16) | VORN_VERSION_BUILD, (VORN_VERSION_MAJOR << 16) | VORN_VERSION_MINOR,
     (VORN_VERSION_RELEASE << 16) | VORN_VERSION_BUILD, 0x3Fu, 0u, 0x40004u, 1u, 0u, 0u, 0u},
};
}

#!/usr/bin/env python3
"""wine-hide-exports.py LIBRARY NAME...: makes a copy of a Wine library look like the library of
an older Windows that lacks the functions NAME: their names leave the export table (a look-up by
name, GetProcAddress or an import, finds nothing), and Wine's mark of its own libraries goes, so
that a prefix whose override names the library native loads this file instead of Wine's.

The library is rewritten in place; it fails, changing nothing, when a name is not exported or the
file is no Windows library.
"""
import struct
import sys

# Where Wine marks its own libraries, after the DOS header.
BUILTIN_MARK = b"Wine builtin DLL"
PLACEHOLDER_MARK = b"Wine placeholder DLL"
MARK_OFFSET = 0x40


def fail(message):
    sys.exit(f"wine-hide-exports: {message}")


def main():
    if len(sys.argv) < 3:
        fail("usage: wine-hide-exports.py LIBRARY NAME...")
    path, names = sys.argv[1], set(sys.argv[2:])
    with open(path, "rb") as f:
        image = bytearray(f.read())

    def u16(offset):
        return struct.unpack_from("<H", image, offset)[0]

    def u32(offset):
        return struct.unpack_from("<I", image, offset)[0]

    if image[:2] != b"MZ":
        fail(f"{path} is no Windows program file")
    if image[MARK_OFFSET:MARK_OFFSET + len(PLACEHOLDER_MARK)] == PLACEHOLDER_MARK:
        fail(f"{path} is a placeholder of Wine's, without the library's code")
    pe = u32(0x3C)
    if image[pe:pe + 4] != b"PE\0\0":
        fail(f"{path} has no PE header")
    sections = u16(pe + 6)
    optional = pe + 24
    optional_size = u16(pe + 20)
    magic = u16(optional)
    directories = optional + (96 if magic == 0x10B else 112)
    export_rva = u32(directories)
    if export_rva == 0:
        fail(f"{path} exports nothing")
    table = []
    for i in range(sections):
        header = optional + optional_size + 40 * i
        virtual_size, virtual_address, raw_size, raw_offset = struct.unpack_from("<IIII", image,
                                                                                header + 8)
        table.append((virtual_address, max(virtual_size, raw_size), raw_offset))

    def offset_of(rva):
        for virtual_address, size, raw_offset in table:
            if virtual_address <= rva < virtual_address + size:
                return rva - virtual_address + raw_offset
        fail(f"{path}: address {rva:#x} lies in no section")

    def name_at(rva):
        start = offset_of(rva)
        return image[start:image.index(0, start)].decode("ascii")

    directory = offset_of(export_rva)
    count = u32(directory + 24)
    names_offset = offset_of(u32(directory + 32))
    ordinals_offset = offset_of(u32(directory + 36))
    pointers = struct.unpack_from(f"<{count}I", image, names_offset)
    ordinals = struct.unpack_from(f"<{count}H", image, ordinals_offset)
    # The table stays sorted, as the loader's binary search needs; the functions stay reachable by
    # ordinal, as a library's internal calls do.
    kept = [(p, o) for p, o in zip(pointers, ordinals) if name_at(p) not in names]
    missing = names - {name_at(p) for p in pointers}
    if missing:
        fail(f"{path} does not export {', '.join(sorted(missing))}")
    struct.pack_into(f"<{len(kept)}I", image, names_offset, *[p for p, _ in kept])
    struct.pack_into(f"<{len(kept)}H", image, ordinals_offset, *[o for _, o in kept])
    struct.pack_into("<I", image, directory + 24, len(kept))
    if image[MARK_OFFSET:MARK_OFFSET + len(BUILTIN_MARK)] == BUILTIN_MARK:
        image[MARK_OFFSET:MARK_OFFSET + len(BUILTIN_MARK)] = bytes(len(BUILTIN_MARK))
    with open(path, "wb") as f:
        f.write(image)


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""The application manifest of each Windows program, read as Windows reads it: the resource
of type 24 (RT_MANIFEST) and ID 1 in the .exe's resource tree. It must declare long paths,
UTF-8 as the active code page and Windows 10 and 11 among the supported systems.

    windows_manifest_test.py PROGRAM.EXE...
"""
import struct
import sys
import xml.etree.ElementTree as ET

WINDOWS_10 = "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"
SETTINGS_2016 = "{http://schemas.microsoft.com/SMI/2016/WindowsSettings}"
SETTINGS_2019 = "{http://schemas.microsoft.com/SMI/2019/WindowsSettings}"
COMPATIBILITY = "{urn:schemas-microsoft-com:compatibility.v1}"


def manifest_of(data):
    """The bytes of resource 24/1 (any language), or None."""
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[pe:pe + 4] != b"PE\0\0":
        raise ValueError("not a PE file")
    sections, optional_size = struct.unpack_from("<2xH12xH", data, pe + 4)
    optional = pe + 24
    if struct.unpack_from("<H", data, optional)[0] != 0x20B:
        raise ValueError("not a 64-bit PE file")
    # Data directory 2: the resources.
    resource_rva, resource_size = struct.unpack_from("<II", data, optional + 112 + 2 * 8)
    if resource_size == 0:
        return None
    table = optional + optional_size

    def offset(rva):
        for i in range(sections):
            size, address, raw_size, raw = struct.unpack_from("<8xIIII", data, table + 40 * i)
            if address <= rva < address + max(size, raw_size):
                return raw + rva - address
        raise ValueError(f"RVA {rva:#x} is in no section")

    root = offset(resource_rva)

    def entries(directory):
        named, ids = struct.unpack_from("<12xHH", data, root + directory)
        for i in range(named + ids):
            name, target = struct.unpack_from("<II", data, root + directory + 16 + 8 * i)
            yield (None if name & 0x80000000 else name), target

    for kind, types in entries(0):
        if kind != 24 or not types & 0x80000000:
            continue
        for ident, languages in entries(types & 0x7FFFFFFF):
            if ident != 1 or not languages & 0x80000000:
                continue
            for _, leaf in entries(languages & 0x7FFFFFFF):
                rva, size = struct.unpack_from("<II", data, root + leaf)
                return data[offset(rva):offset(rva) + size]
    return None


def main(programs):
    for program in programs:
        with open(program, "rb") as f:
            manifest = manifest_of(f.read())
        if manifest is None:
            sys.exit(f"{program}: no manifest (resource 24, ID 1)")
        tree = ET.fromstring(manifest)
        found = {
            "longPathAware": [e.text for e in tree.iter(SETTINGS_2016 + "longPathAware")],
            "activeCodePage": [e.text for e in tree.iter(SETTINGS_2019 + "activeCodePage")],
        }
        systems = [e.get("Id") for e in tree.iter(COMPATIBILITY + "supportedOS")]
        if found["longPathAware"] != ["true"] or found["activeCodePage"] != ["UTF-8"] or \
                WINDOWS_10 not in systems:
            sys.exit(f"{program}: the manifest declares {found}, supported {systems}")
        print(f"{program}: longPathAware true, activeCodePage UTF-8, {len(systems)} supported systems")


if __name__ == "__main__":
    main(sys.argv[1:])

// Packs the IEEE registry's files into the makers' table the Windows programs carry, as a C++
// source file that defines BuiltInMakerTable():
//
//   maker_table <folder of the registry's CSV files> <C++ file to write>
//
// Built and run on the build machine during a Windows build. A folder without the files gives
// an empty table, with a warning.
#include "net/maker_registry.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: maker_table <registry folder> <C++ file to write>\n", stderr);
        return 2;
    }
    const MakerRegistry registry = ReadMakerRegistry(argv[1]);
    const std::string table = registry.Size() == 0 ? std::string() : registry.Packed();
    if (registry.Size() == 0) {
        std::fprintf(stderr,
                     "maker_table: warning: no registry files in %s (Debian's ieee-data): the "
                     "programs will name no makers\n",
                     argv[1]);
    }

    std::string source = "// Made by maker_table from the IEEE registry's files in ";
    source += argv[1];
    source += "; not to be edited.\n#include \"net/maker_table.h\"\n\nnamespace {\n"
              "const unsigned char kTable[] = {\n";
    for (std::size_t i = 0; i < table.size(); ++i) {
        source += std::to_string(static_cast<unsigned char>(table[i]));
        source += (i % 24 == 23) ? ",\n" : ",";
    }
    source += table.empty() ? "0};\n" : "};\n";
    source += "} // namespace\n\nstd::string_view BuiltInMakerTable() {\n"
              "    return {reinterpret_cast<const char*>(kTable), " +
              std::to_string(table.size()) + "};\n}\n";

    std::FILE* out = std::fopen(argv[2], "wb");
    if (out == nullptr) {
        std::perror(argv[2]);
        return 1;
    }
    const bool written = std::fwrite(source.data(), 1, source.size(), out) == source.size();
    if (std::fclose(out) != 0 || !written) {
        std::perror(argv[2]);
        return 1;
    }
    std::printf("maker_table: %zu blocks, %zu bytes packed\n", registry.Size(), table.size());
    return 0;
}

// zico: packs PNG pictures into one .ico file, each picture stored as it is
// (an icon directory entry may hold a PNG). Windows' resource compiler takes
// only .ico files for an ICON, so the executable's icon is made of the PNGs
// that zicons draws from the icon resource.
//   zico OUT.ico IN.png...
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

struct Picture {
    std::vector<unsigned char> bytes;
    uint32_t width = 0;
    uint32_t height = 0;
};

uint32_t be32(const unsigned char* p)
{
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

void put16(std::string& out, unsigned v)
{
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>(v >> 8 & 0xFF);
}

void put32(std::string& out, uint32_t v)
{
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// A PNG's size from its IHDR chunk, which the format puts first.
bool read_png(const char* path, Picture& pic)
{
    std::ifstream in(path, std::ios::binary);
    pic.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (pic.bytes.size() < 24 || !std::equal(kSignature, kSignature + 8, pic.bytes.begin()) ||
        std::string(pic.bytes.begin() + 12, pic.bytes.begin() + 16) != "IHDR") {
        return false;
    }
    pic.width = be32(&pic.bytes[16]);
    pic.height = be32(&pic.bytes[20]);
    return pic.width >= 1 && pic.width <= 256 && pic.height >= 1 && pic.height <= 256;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fputs("usage: zico OUT.ico IN.png...\n", stderr);
        return 2;
    }
    std::vector<Picture> pictures(static_cast<size_t>(argc - 2));
    for (int i = 2; i < argc; ++i) {
        if (!read_png(argv[i], pictures[static_cast<size_t>(i - 2)])) {
            std::fprintf(stderr, "zico: not a PNG of 1 to 256 pixels a side: %s\n", argv[i]);
            return 1;
        }
    }
    // The header, one 16-byte entry per picture (a side of 256 is written 0),
    // then the pictures.
    std::string out;
    put16(out, 0);
    put16(out, 1);
    put16(out, static_cast<unsigned>(pictures.size()));
    uint32_t offset = 6 + 16 * static_cast<uint32_t>(pictures.size());
    for (const Picture& p : pictures) {
        out += static_cast<char>(p.width & 0xFF);
        out += static_cast<char>(p.height & 0xFF);
        out += '\0';  // no palette
        out += '\0';
        put16(out, 1);   // planes
        put16(out, 32);  // bits per pixel
        put32(out, static_cast<uint32_t>(p.bytes.size()));
        put32(out, offset);
        offset += static_cast<uint32_t>(p.bytes.size());
    }
    for (const Picture& p : pictures) out.append(p.bytes.begin(), p.bytes.end());
    std::ofstream file(argv[1], std::ios::binary);
    file.write(out.data(), static_cast<std::streamsize>(out.size()));
    if (!file) {
        std::fprintf(stderr, "zico: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}

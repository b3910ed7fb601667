// The resource compiler's output: the C++ source that holds a compiled script as
// constant data, and the Makefile-style list of the files it was made from.
#include <cstdio>
#include <set>
#include <sstream>

#include "zrc.h"

namespace zrc {

namespace {

std::string base_name(const std::string& path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string hex32(uint32_t v)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%08Xu", v);
    return buf;
}

// A name for the generated source, or nullptr.
std::string name_field(const ResName& n) { return n.is_text ? cpp_literal(n.text) : "nullptr"; }
std::string id_field(const ResName& n) { return std::to_string(n.is_text ? -1 : n.id); }

// "array, count" for a list, or "nullptr, 0" for an empty one: C++ has no empty arrays.
std::string list_fields(const std::string& array, size_t count)
{
    return count == 0 ? "nullptr, 0" : array + ", " + std::to_string(count);
}

void emit_png(std::ostringstream& out, const std::string& array, const ImageRes& img)
{
    out << "// " << base_name(img.path) << "\n";
    out << "const unsigned char " << array << "[] = {";
    for (size_t i = 0; i < img.bytes.size(); ++i) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "0x%02x,", img.bytes[i]);
        out << (i % 16 == 0 ? "\n    " : " ") << buf;
    }
    out << "\n};\n";
}

void emit_images(std::ostringstream& out, const std::vector<ImageRes>& list,
                 const std::string& kind)
{
    if (list.empty()) return;
    for (size_t i = 0; i < list.size(); ++i)
        emit_png(out, "zrc_" + kind + "_" + std::to_string(i) + "_png", list[i]);
    out << "const winsys::res::ImageEntry zrc_" << kind << "s[] = {\n";
    for (size_t i = 0; i < list.size(); ++i) {
        std::string array = "zrc_" + kind + "_" + std::to_string(i) + "_png";
        out << "    {" << name_field(list[i].name) << ", " << id_field(list[i].name) << ", "
            << array << ", sizeof " << array << "},\n";
    }
    out << "};\n\n";
}

std::string depfile_escape(const std::string& path)
{
    std::string out;
    for (char c : path) {
        if (c == ' ' || c == '#') out += '\\';
        if (c == '$') out += '$';
        out += c;
    }
    return out;
}

}  // namespace

std::string cpp_literal(const std::string& bytes)
{
    std::string out = "\"";
    for (unsigned char c : bytes) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c >= 0x20 && c < 0x7F) {
                out += static_cast<char>(c);
            } else {
                // Always three octal digits, so a following digit cannot join the escape.
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\%03o", c);
                out += buf;
            }
        }
    }
    return out + "\"";
}

std::string emit_cpp(const Script& script, const std::string& symbol, const std::string& input)
{
    std::ostringstream out;
    out << "// Compiled from " << base_name(input)
        << " by zrc, the resource compiler: do not edit.\n"
        << "#include \"winsys/resource.h\"\n\n"
        << "namespace {\n\n";

    for (size_t i = 0; i < script.dialogs.size(); ++i) {
        const Dialog& d = script.dialogs[i];
        if (d.controls.empty()) continue;
        out << "const winsys::res::ControlTemplate zrc_dialog_" << i << "_controls[] = {\n";
        for (const Control& c : d.controls) {
            out << "    {" << cpp_literal(c.class_name) << ", " << cpp_literal(c.text) << ", "
                << c.id << ", " << hex32(c.style) << ", " << c.x << ", " << c.y << ", " << c.cx
                << ", " << c.cy << "},\n";
        }
        out << "};\n\n";
    }
    if (!script.dialogs.empty()) {
        out << "const winsys::res::DialogTemplate zrc_dialogs[] = {\n";
        for (size_t i = 0; i < script.dialogs.size(); ++i) {
            const Dialog& d = script.dialogs[i];
            out << "    {" << name_field(d.name) << ", " << id_field(d.name) << ", "
                << hex32(d.style) << ", " << d.x << ", " << d.y << ", " << d.cx << ", " << d.cy
                << ", " << cpp_literal(d.caption) << ", " << cpp_literal(d.class_name) << ", "
                << list_fields("zrc_dialog_" + std::to_string(i) + "_controls", d.controls.size())
                << "},\n";
        }
        out << "};\n\n";
    }
    if (!script.strings.empty()) {
        out << "const winsys::res::StringEntry zrc_strings[] = {\n";
        for (const StringRes& s : script.strings)
            out << "    {" << s.id << ", " << cpp_literal(s.text) << "},\n";
        out << "};\n\n";
    }
    emit_images(out, script.icons, "icon");
    emit_images(out, script.bitmaps, "bitmap");

    out << "}  // namespace\n\n"
        << "extern const winsys::res::Module " << symbol << ";\n"
        << "const winsys::res::Module " << symbol << " = {\n"
        << "    " << list_fields("zrc_dialogs", script.dialogs.size()) << ",\n"
        << "    " << list_fields("zrc_strings", script.strings.size()) << ",\n"
        << "    " << list_fields("zrc_icons", script.icons.size()) << ",\n"
        << "    " << list_fields("zrc_bitmaps", script.bitmaps.size()) << ",\n"
        << "};\n";
    return out.str();
}

std::string emit_depfile(const std::string& target, const std::vector<std::string>& deps)
{
    std::string out = depfile_escape(target) + ":";
    std::set<std::string> seen;
    for (const std::string& d : deps) {
        if (!seen.insert(d).second) continue;
        out += " \\\n  " + depfile_escape(d);
    }
    return out + "\n";
}

}  // namespace zrc

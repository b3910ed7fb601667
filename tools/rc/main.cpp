// zrc, the resource compiler: reads a resource script and writes it as a C++ source
// that defines the script's winsys::res::Module, and optionally a depfile.
//
//   zrc --symbol NAME [-I DIR]... -o OUT.cpp [--depfile FILE] INPUT.rc
//
// A mistake in the script prints "FILE:LINE: error: what" on stderr, exits with
// status 1 and leaves neither OUT.cpp nor the depfile behind.
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <iostream>

#include "zrc.h"

namespace {

struct Options {
    std::string symbol;
    std::vector<std::string> include_dirs;
    std::string output;
    std::string depfile;
    std::string input;
};

const char kUsage[] = "usage: zrc --symbol NAME [-I DIR]... -o OUT.cpp [--depfile FILE] INPUT.rc\n";

bool is_identifier(const std::string& s)
{
    if (s.empty() || std::isdigit(static_cast<unsigned char>(s[0]))) return false;
    for (unsigned char c : s) {
        if (!std::isalnum(c) && c != '_') return false;
    }
    return true;
}

// Returns false, after saying why, when the command line is not usable.
bool parse_options(int argc, char** argv, Options& o)
{
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto value = [&](std::string& into) {
            if (i + 1 >= argc) return false;
            into = argv[++i];
            return true;
        };
        bool ok = true;
        if (arg == "--symbol") {
            ok = value(o.symbol);
        } else if (arg == "-o") {
            ok = value(o.output);
        } else if (arg == "--depfile") {
            ok = value(o.depfile);
        } else if (arg == "-I") {
            std::string dir;
            ok = value(dir);
            o.include_dirs.push_back(dir);
        } else if (arg.rfind("-I", 0) == 0) {
            o.include_dirs.push_back(arg.substr(2));
        } else if (!arg.empty() && arg[0] == '-') {
            std::cerr << "zrc: error: unknown option '" << arg << "'\n" << kUsage;
            return false;
        } else if (o.input.empty()) {
            o.input = arg;
        } else {
            std::cerr << "zrc: error: more than one input file\n" << kUsage;
            return false;
        }
        if (!ok) {
            std::cerr << "zrc: error: option '" << arg << "' needs a value\n" << kUsage;
            return false;
        }
    }
    if (o.input.empty() || o.output.empty() || o.symbol.empty()) {
        std::cerr << kUsage;
        return false;
    }
    if (!is_identifier(o.symbol)) {
        std::cerr << "zrc: error: '" << o.symbol << "' is not a C++ identifier\n";
        return false;
    }
    return true;
}

// Writes next to the target and renames, so that a reader never sees half a file.
bool write_file(const std::string& path, const std::string& text)
{
    std::string temp = path + ".tmp" + std::to_string(getpid());
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << text;
        out.close();
        if (!out) {
            std::remove(temp.c_str());
            return false;
        }
    }
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        std::remove(temp.c_str());
        return false;
    }
    return true;
}

// After a failure nothing may be left that a build could take for current output.
void remove_outputs(const Options& o)
{
    std::remove(o.output.c_str());
    if (!o.depfile.empty()) std::remove(o.depfile.c_str());
}

}  // namespace

int main(int argc, char** argv)
{
    Options o;
    if (!parse_options(argc, argv, o)) return 1;

    zrc::Preprocessor pp(o.include_dirs);
    if (!pp.open(o.input)) {
        std::cerr << o.input << ":1: error: cannot read the resource script\n";
        remove_outputs(o);
        return 1;
    }
    std::string source;
    std::vector<std::string> deps;
    try {
        zrc::Script script = zrc::parse(pp);
        source = zrc::emit_cpp(script, o.symbol, o.input);
        deps = pp.files();
        deps.insert(deps.end(), script.images_read.begin(), script.images_read.end());
    } catch (const zrc::CompileError& e) {
        std::cerr << e.loc().file << ":" << e.loc().line << ": error: " << e.what() << "\n";
        remove_outputs(o);
        return 1;
    }

    if (!write_file(o.output, source)) {
        std::cerr << "zrc: error: cannot write '" << o.output << "'\n";
        remove_outputs(o);
        return 1;
    }
    if (!o.depfile.empty() && !write_file(o.depfile, zrc::emit_depfile(o.output, deps))) {
        std::cerr << "zrc: error: cannot write '" << o.depfile << "'\n";
        remove_outputs(o);
        return 1;
    }
    return 0;
}

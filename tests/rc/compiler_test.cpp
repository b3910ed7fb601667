// The resource compiler run on fixture scripts: what a good script compiles to, and
// that every kind of mistake fails with its file and line and leaves no output.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const std::string kFixtures = std::string(ZANDREL_SOURCE_DIR) + "/tests/rc/fixtures";

std::string read_text(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string quoted(const std::string& s) { return "'" + s + "'"; }

// A fresh directory for one run's output, removed afterwards.
class ScratchDir {
public:
    ScratchDir()
    {
        std::string pattern = (fs::temp_directory_path() / "zrc_test_XXXXXX").string();
        m_path = mkdtemp(pattern.data());
    }
    ~ScratchDir() { fs::remove_all(m_path); }
    const fs::path& path() const { return m_path; }

private:
    fs::path m_path;
};

struct ZrcRun {
    int status = -1;
    std::string stderr_text;
    fs::path output, depfile;
};

// Runs zrc as the build does: -I for the window system's headers, and for the
// fixtures' search directory.
ZrcRun run_zrc(const ScratchDir& dir, const std::string& args)
{
    ZrcRun r;
    r.output = dir.path() / "out.cpp";
    r.depfile = dir.path() / "out.d";
    fs::path err = dir.path() / "stderr.txt";
    std::string cmd = quoted(ZRC_PATH) + " " + args + " > /dev/null 2> " + quoted(err.string());
    int raw = std::system(cmd.c_str());
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.stderr_text = read_text(err);
    fs::remove(err);
    return r;
}

ZrcRun compile(const ScratchDir& dir, const std::string& script)
{
    std::string args = "--symbol fixture -I " + quoted(std::string(ZANDREL_SOURCE_DIR) + "/src") +
                       " -I " + quoted(kFixtures + "/inc") + " -o " +
                       quoted((dir.path() / "out.cpp").string()) + " --depfile " +
                       quoted((dir.path() / "out.d").string()) + " " +
                       quoted(kFixtures + "/" + script);
    return run_zrc(dir, args);
}

// The good fixture: escapes, "" quotes, NOT, hex and suffixes, C precedence, macros
// from headers found next to the script and through -I, #if and friends, and the
// short control forms, each visible in one generated row.
TEST(ResourceCompiler, GoodScriptCompilesEveryFeature)
{
    ScratchDir dir;
    ZrcRun r = compile(dir, "good.rc");
    ASSERT_EQ(r.status, 0) << r.stderr_text;
    EXPECT_EQ(r.stderr_text, "");
    std::string out = read_text(r.output);

    const char* const controls =
        R"({"static", "left", 17, 0x50020000u, 1, 2, 3, 4},
    {"static", "centre", 18, 0x50000001u, 1, 2, 3, 4},
    {"static", "right", 3, 0x50020002u, 1, 2, 3, 4},
    {"button", "push", 40, 0x58010000u, 1, 2, 3, 4},
    {"button", "def", 1, 0x50010001u, 1, 2, 3, 4},
    {"custom", "", -1, 0x4000000Fu, 5, 6, 7, 8},
    {"custom", "\\\"\r\n\t nul\000x", 32767, 0x50000001u, -1, -2, 3, 4},
};)";
    EXPECT_NE(out.find(controls), std::string::npos) << out;
    const char* const rows[] = {
        // NOT WS_SYSMENU took back the bit set before it; CAPTION adds WS_CAPTION.
        R"({nullptr, 16, 0x80C00080u, 7, -2, 30, 35, "Tab\there \"quoted\" AA", "",)",
        // Without STYLE a dialog is a bordered popup with a system menu.
        R"({"Quoted Name", -1, 0x80880000u, 0, 0, 10, 10, "", "", nullptr, 0},)",
        R"({"plain_name", -1, 0x80880000u, 0, 0, 10, 10, "", "k", nullptr, 0},)",
        R"({1, "no comma"},)",
        R"({2, "utf-8: \303\274n\303\257"},)",
        // An icon and a bitmap may share a number.
        R"({nullptr, 1, zrc_icon_0_png, sizeof zrc_icon_0_png},)",
        R"({nullptr, 1, zrc_bitmap_0_png, sizeof zrc_bitmap_0_png},)",
        "extern const winsys::res::Module fixture;",
    };
    for (const char* row : rows) EXPECT_NE(out.find(row), std::string::npos) << row;

    std::string deps = read_text(r.depfile);
    EXPECT_EQ(deps.rfind(r.output.string() + ":", 0), 0u) << deps;
    for (const char* file :
         {"fixtures/good.rc", "src/winsys/styles.h", "fixtures/good_ids.h",
          "fixtures/inc/found_by_path.h", "fixtures/inc/search_more.h", "fixtures/tiny.png"}) {
        EXPECT_NE(deps.find(file), std::string::npos) << file << " missing from\n" << deps;
    }
}

struct Broken {
    const char* script;
    const char* where;  // "file:line" as reported
    const char* what;   // part of the message
};

const Broken kBroken[] = {
    {"bad_unterminated_string.rc", "bad_unterminated_string.rc:3", "unterminated string"},
    {"bad_unterminated_comment.rc", "bad_unterminated_comment.rc:2", "unterminated comment"},
    {"bad_escape.rc", "bad_escape.rc:3", "unknown escape"},
    {"bad_number.rc", "bad_number.rc:2", "malformed number"},
    {"bad_unknown_name.rc", "bad_unknown_name.rc:5", "unknown name 'SS_MIDDLE'"},
    {"bad_recursive_macro.rc", "bad_recursive_macro.rc:5", "unknown name 'FIRST'"},
    {"bad_not_operand.rc", "bad_not_operand.rc:3", "NOT"},
    {"bad_not_in_number.rc", "bad_not_in_number.rc:3", "NOT"},
    {"bad_missing_comma.rc", "bad_missing_comma.rc:4", "expected ','"},
    {"bad_missing_number.rc", "bad_missing_number.rc:3", "expected a number"},
    // The missing number belongs at the end of its line, not at the END below it.
    {"bad_short_rectangle.rc", "bad_short_rectangle.rc:3", "expected ','"},
    {"bad_control_class.rc", "bad_control_class.rc:2", "quoted string"},
    {"bad_top_statement.rc", "bad_top_statement.rc:2", "unknown statement 'LANGUAGE'"},
    {"bad_resource_type.rc", "bad_resource_type.rc:2", "unknown resource type 'MENU'"},
    {"bad_dialog_statement.rc", "bad_dialog_statement.rc:3", "'MENU'"},
    {"bad_control_statement.rc", "bad_control_statement.rc:4", "'EDITTEXT'"},
    {"bad_begin_without_end.rc", "bad_begin_without_end.rc:2", "BEGIN without END"},
    {"bad_stringtable_without_end.rc", "bad_stringtable_without_end.rc:2", "BEGIN without END"},
    {"bad_missing_image.rc", "bad_missing_image.rc:2", "no_such_file.png"},
    {"bad_not_png.rc", "bad_not_png.rc:3", "not a PNG"},
    {"bad_duplicate_dialog.rc", "bad_duplicate_dialog.rc:3", "duplicate DIALOG 100"},
    {"bad_duplicate_name.rc", "bad_duplicate_name.rc:3", "duplicate DIALOG 'ABOUT'"},
    {"bad_duplicate_bitmap.rc", "bad_duplicate_bitmap.rc:5", "duplicate BITMAP 1"},
    {"bad_duplicate_string.rc", "bad_duplicate_string.rc:8", "duplicate string 1"},
    {"bad_missing_include.rc", "bad_missing_include.rc:2", "no_such_header.h"},
    // A mistake in an included header is reported in the header.
    {"bad_in_header.rc", "bad_header.h:2", "#endif"},
    {"bad_unmatched_endif.rc", "bad_unmatched_endif.rc:3", "#endif without #if"},
    {"bad_unknown_directive.rc", "bad_unknown_directive.rc:2", "'#pragma'"},
    {"bad_define_with_parameters.rc", "bad_define_with_parameters.rc:2", "parameters"},
    // A header may define one for C; the script may not use it.
    {"bad_macro_with_parameters.rc", "bad_macro_with_parameters.rc:4", "'GOOD_MAX'"},
    {"bad_empty_image_name.rc", "bad_empty_image_name.rc:2", "empty ICON file name"},
    // Input that would overflow the stack or grow without end is refused.
    {"bad_deep_expression.rc", "bad_deep_expression.rc:2", "nested too deeply"},
    {"bad_deep_condition.rc", "bad_deep_condition.rc:2", "nested too deeply"},
    {"bad_macro_explosion.rc", "bad_macro_explosion.rc:27", "too many tokens"},
};

// Each broken script fails with one line naming its file and line, and removes the
// outputs of an earlier run, so a build cannot go on with stale resources.
TEST(ResourceCompiler, BrokenScriptsFailWithFileAndLine)
{
    for (const Broken& b : kBroken) {
        SCOPED_TRACE(b.script);
        ScratchDir dir;
        std::ofstream(dir.path() / "out.cpp") << "stale";
        std::ofstream(dir.path() / "out.d") << "stale";
        ZrcRun r = compile(dir, b.script);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.stderr_text.find(std::string("/") + b.where + ": error: "), std::string::npos)
            << r.stderr_text;
        EXPECT_NE(r.stderr_text.find(b.what), std::string::npos) << r.stderr_text;
        EXPECT_EQ(std::count(r.stderr_text.begin(), r.stderr_text.end(), '\n'), 1) << r.stderr_text;
        EXPECT_TRUE(fs::is_empty(dir.path())) << "output or a temporary file was left behind";
    }
}

TEST(ResourceCompiler, CommandLineMistakesFail)
{
    const std::string good = quoted(kFixtures + "/good.rc");
    struct Case {
        const char* name;
        std::string args;  // OUT stands for the output file
        const char* message;
    };
    const Case cases[] = {
        {"no output", "--symbol s " + good, "usage"},
        {"no symbol", "-o OUT " + good, "usage"},
        {"symbol not an identifier", "--symbol 9lives -o OUT " + good, "identifier"},
        {"unknown option", "--frobnicate --symbol s -o OUT " + good, "--frobnicate"},
        {"missing input", "--symbol s -o OUT " + quoted(kFixtures + "/no_such.rc"),
         "no_such.rc:1: error: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        std::string out = quoted((dir.path() / "out.cpp").string());
        std::string args = c.args;
        if (size_t at = args.find("OUT"); at != std::string::npos) args.replace(at, 3, out);
        ZrcRun r = run_zrc(dir, args);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.stderr_text.find(c.message), std::string::npos) << r.stderr_text;
        EXPECT_TRUE(fs::is_empty(dir.path()));
    }
}

}  // namespace

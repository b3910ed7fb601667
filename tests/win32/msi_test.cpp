// The MSI of the Windows build tree (cmake --build build-win --target package) under
// wine, in each test's own prefix: msiexec /i installs the program, its Start-menu
// shortcut and its uninstall entry, and nothing else; the installed zandrel.exe attaches
// to a target named on its command line and dodges; installing again changes nothing;
// msiexec /x leaves the prefix as it was. A package of an older version is replaced in
// place, and refused over the newer one.
#include <glob.h>

#include <algorithm>
#include <map>
#include <set>

#include "win32/wine_fixture.h"

namespace {

using namespace wt;

const Rect kHome{330, 200, 530, 350};  // the target's rectangle at start
constexpr const char kUninstall[] = "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
constexpr const char kProgramFiles[] = "/drive_c/Program Files/Zandrel";
constexpr const char kPublisher[] = "The Zandrel authors";

// The one file of the Windows build tree that `pattern` matches, or "".
std::string build_file(const std::string& pattern)
{
    glob_t found{};
    std::string path;
    if (glob((std::string(ZANDREL_WIN32_DIR) + "/" + pattern).c_str(), 0, nullptr, &found) == 0 &&
        found.gl_pathc == 1)
        path = found.gl_pathv[0];
    globfree(&found);
    return path;
}

// A Windows path of a file of this machine, on wine's drive Z:.
std::string windows_path(const std::string& path)
{
    std::string w = "Z:" + path;
    std::replace(w.begin(), w.end(), '/', '\\');
    return w;
}

// The lines of `text` that begin with `prefix`.
std::set<std::string> lines_with(const std::string& text, const std::string& prefix)
{
    std::set<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(prefix, 0) == 0) out.insert(line);
    return out;
}

// The lines that differ between two states of a prefix: "- line" for each only in
// `before`, "+ line" for each only in `after`.
std::string changes(const std::string& before, const std::string& after)
{
    const auto b = lines_with(before, ""), a = lines_with(after, "");
    std::vector<std::string> gone, added;
    std::set_difference(b.begin(), b.end(), a.begin(), a.end(), std::back_inserter(gone));
    std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(added));
    std::string out;
    for (const std::string& l : gone) out += "- " + l + "\n";
    for (const std::string& l : added) out += "+ " + l + "\n";
    return out;
}

std::string utf16(const std::string& ascii)
{
    std::string out;
    for (char c : ascii) out += std::string{c, '\0'};
    return out;
}

class Msi : public WineTest {
protected:
    void SetUp() override
    {
        WineTest::SetUp();
        if (HasFatalFailure()) return;
        m_msi = build_file("zandrel-*-x64.msi");
        ASSERT_FALSE(m_msi.empty())
            << "not one zandrel-VERSION-x64.msi in " << ZANDREL_WIN32_DIR
            << ": make it with cmake --build " << ZANDREL_WIN32_DIR << " --target package";
        // zandrel-1.0-x64.msi: Windows Installer's version has three fields, 1.0.0.
        const std::string name = std::filesystem::path(m_msi).filename().string();
        m_version = name.substr(8, name.size() - 16);
        for (auto dots = std::count(m_version.begin(), m_version.end(), '.'); dots < 2; ++dots)
            m_version += ".0";
        // The first msiexec of a prefix writes wine's own first-start keys (the theme's
        // colours, the network cards): a removal of a product that is not there lets it
        // do so before the prefix's state is taken.
        msiexec("/x", "{00000000-0000-0000-0000-000000000000}");
        m_pristine = state();
        ASSERT_FALSE(m_pristine.empty());
    }

    // Runs a command in the test's wine environment to its end: its exit status, and
    // what it wrote in *out.
    int run(const std::vector<std::string>& argv, std::string* out = nullptr)
    {
        const std::string path = x().home() + "/run.out";
        Process p(argv, x().display(), path, m_env);
        const auto code = p.wait_exit(120000);
        const std::string output = read_file(path);
        if (out) *out = output;
        // Every command, and what those whose output is not read wrote, for a failure to
        // show.
        std::string line = "$";
        for (const std::string& a : argv) line += " " + a;
        m_journal += line + " (" + (code ? std::to_string(*code) : "no end") + ")\n" +
                     (out ? std::string() : output);
        return code ? *code : -1;
    }
    // What the commands of the test wrote, and whether a wine program crashed: wine's
    // debugger, which starts on a crash, leaves its own key.
    std::string journal()
    {
        const std::string key = "[Software\\\\Wine\\\\WineDbg]";
        const bool crashed =
            (read_file(m_prefix + "/user.reg") + read_file(m_prefix + "/system.reg")).find(key) !=
            std::string::npos;
        return (crashed ? "A wine program crashed (winedbg ran). " : std::string()) +
               "The commands:\n" + m_journal;
    }
    // msiexec ACTION PACKAGE /qn, then wineserver -w, which returns once the prefix's
    // registry is written back to its files.
    int msiexec(const std::string& action, const std::string& package)
    {
        const std::string what = package[0] == '{' ? package : windows_path(package);
        const int status = run({"wine", "msiexec", action, what, "/qn"});
        run({"wineserver", "-w"});
        return status;
    }
    std::string state()
    {
        std::string out;
        run({ZANDREL_SOURCE_DIR "/tests/win32/prefix_state.sh", m_prefix}, &out);
        return out;
    }
    // Zandrel's uninstall entries, a line each: the key, DisplayName, DisplayVersion and
    // (Publisher).
    std::string entries()
    {
        std::string out;
        run({"wine", "reg", "query", kUninstall, "/s"}, &out);
        std::map<std::string, std::map<std::string, std::string>> keys;
        std::istringstream in(out);
        std::string key;
        for (std::string line; std::getline(in, line);) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (line.rfind("HKEY_", 0) == 0) {
                key = line.substr(line.rfind('\\') + 1);
                continue;
            }
            std::istringstream fields(line);
            std::string name, type;
            if (!(fields >> name >> type) || type != "REG_SZ") continue;
            std::string value;
            std::getline(fields >> std::ws, value);
            keys[key][name] = value;
        }
        std::string result;
        for (auto& [k, values] : keys)
            if (values["DisplayName"] == "Zandrel")
                result +=
                    k + " Zandrel " + values["DisplayVersion"] + " (" + values["Publisher"] + ")\n";
        return result;
    }
    std::string product_code(const std::string& msi)
    {
        std::istringstream in(x().tool({"msiinfo", "export", msi, "Property"}));
        for (std::string line; std::getline(in, line);)
            if (line.rfind("ProductCode\t", 0) == 0) {
                std::string code = line.substr(12);
                if (!code.empty() && code.back() == '\r') code.pop_back();
                return code;
            }
        return "";
    }
    // The Start-menu shortcuts named Zandrel, and every zandrel.exe, in the prefix.
    std::set<std::string> copies()
    {
        std::set<std::string> out;
        for (const auto& e : std::filesystem::recursive_directory_iterator(m_prefix + "/drive_c")) {
            const std::string name = e.path().filename().string();
            if (name == "zandrel.exe" || name == "Zandrel.lnk")
                out.insert(e.path().string().substr(m_prefix.size()));
        }
        return out;
    }
    std::string installed(const std::string& name)
    {
        return read_file(m_prefix + kProgramFiles + "/" + name);
    }

    std::string m_msi, m_version, m_pristine, m_journal;
};

TEST_F(Msi, InstallsRunsInstallsAgainAndRemovesWithoutATrace)
{
    ASSERT_EQ(msiexec("/i", m_msi), 0);
    const std::string after_install = state();

    EXPECT_EQ(installed("zandrel.exe"), read_file(ZANDREL_WIN32_DIR "/zandrel.exe"));
    EXPECT_EQ(installed("README.txt"), read_file(ZANDREL_WIN32_DIR "/packaging/README.txt"));
    EXPECT_EQ(installed("LICENSE.txt"), read_file(ZANDREL_WIN32_DIR "/packaging/LICENSE.txt"));
    // wine puts a per-machine package's Start-menu shortcuts in the installing user's
    // menu; the shortcut names the installed program's folder as its working folder.
    std::string shortcut;
    for (const std::string& path : copies())
        if (path.ends_with("/Start Menu/Programs/Zandrel.lnk"))
            shortcut = read_file(m_prefix + path);
    EXPECT_NE(shortcut.find(utf16("C:\\Program Files\\Zandrel\\")), std::string::npos)
        << "no Start-menu shortcut to C:\\Program Files\\Zandrel";
    const std::string code = product_code(m_msi);
    ASSERT_FALSE(code.empty());
    EXPECT_EQ(entries(), code + " Zandrel " + m_version + " (" + kPublisher + ")\n");
    // Windows Installer keeps the product's icon for the entry and the shortcut.
    EXPECT_EQ(read_file(m_prefix + "/drive_c/windows/Installer/" + code + "/zandrel.ico"),
              read_file(ZANDREL_WIN32_DIR "/icon/zandrel.ico"));
    // No key but Windows Installer's own records and the entry.
    std::vector<std::string> added;
    const auto before = lines_with(m_pristine, "key "), now = lines_with(after_install, "key ");
    std::set_difference(now.begin(), now.end(), before.begin(), before.end(),
                        std::back_inserter(added));
    for (const std::string& k : added)
        EXPECT_TRUE(
            k.starts_with("key Software\\\\Classes\\\\Installer\\\\") ||
            k.starts_with(
                "key Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Installer\\\\") ||
            k.starts_with(
                "key Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Uninstall\\\\" + code))
            << k << "\n"
            << journal();

    // The installed program at work: attached by title, folded, and the target dodges
    // to the first corner when the pointer enters it; a close puts it back.
    const xcb_window_t target = start_target("Dodge Me", kHome);
    ASSERT_NE(target, 0u);
    pointer_away();
    const std::string log = x().home() + "/installed.log";
    Process z({"wine", "C:\\Program Files\\Zandrel\\zandrel.exe", "Dodge Me"}, x().display(), log,
              m_env);
    ASSERT_TRUE(eventually([&] { return attached_to("Dodge Me"); }, 20000)) << read_file(log);
    ASSERT_TRUE(eventually([&] { return folded(); }));
    pointer_to(center(kHome));
    EXPECT_TRUE(eventually([&] { return x().seen(target).outer == at(0, 0, kHome); }))
        << testing::PrintToString(x().seen(target).outer);
    pointer_away();
    x().request_close(icon());
    EXPECT_EQ(z.wait_exit(10000), 0) << read_file(log);
    EXPECT_TRUE(eventually([&] { return x().shown_at(target, kHome); }));
    tell_target("quit");

    const auto written = [&] {
        std::string times;
        for (const char* name : {"zandrel.exe", "README.txt", "LICENSE.txt"})
            times += std::to_string(
                         std::filesystem::last_write_time(m_prefix + kProgramFiles + "/" + name)
                             .time_since_epoch()
                             .count()) +
                     " ";
        return times;
    };
    const std::string first_times = written();
    ASSERT_EQ(msiexec("/i", m_msi), 0);
    EXPECT_EQ(changes(after_install, state()), "") << "a second install changed the prefix\n"
                                                   << journal();
    EXPECT_EQ(written(), first_times) << "a second install wrote the program's files again";

    ASSERT_EQ(msiexec("/x", m_msi), 0);
    EXPECT_EQ(changes(m_pristine, state()), "")
        << "the removal left something behind, or took something\n"
        << journal();
    EXPECT_EQ(entries(), "");
}

TEST_F(Msi, AnOlderPackageIsReplacedInPlaceAndRefusedOverANewerOne)
{
    // An older package: the same program, another README, an older version, built by
    // wixl from the same source as the package target builds it.
    const std::string dir = x().home() + "/older";
    std::filesystem::create_directories(dir);
    for (const char* name : {"zandrel.exe", "packaging/LICENSE.txt", "icon/zandrel.ico"})
        std::filesystem::copy_file(std::string(ZANDREL_WIN32_DIR) + "/" + name,
                                   dir + "/" + std::filesystem::path(name).filename().string());
    std::ofstream(dir + "/README.txt") << "The older package.\r\n";
    ASSERT_EQ(run({"sh", "-c",
                   "cd '" + dir +
                       "' && exec wixl -a x64 -o older.msi -D Version=0.9.0"
                       " -D ExeFile=zandrel.exe -D IconFile=zandrel.ico -D ReadmeFile=README.txt"
                       " -D LicenseFile=LICENSE.txt '" ZANDREL_SOURCE_DIR
                       "/packaging/windows/zandrel.wxs'"}),
              0);
    const std::string older = dir + "/older.msi";

    ASSERT_EQ(msiexec("/i", older), 0);
    EXPECT_EQ(entries(), product_code(older) + " Zandrel 0.9.0 (" + kPublisher + ")\n");
    ASSERT_EQ(msiexec("/i", m_msi), 0);
    const std::string entry =
        product_code(m_msi) + " Zandrel " + m_version + " (" + kPublisher + ")\n";
    EXPECT_EQ(entries(), entry);
    EXPECT_EQ(installed("README.txt"), read_file(ZANDREL_WIN32_DIR "/packaging/README.txt"));
    // One program and one shortcut, the newer package's.
    const auto found = copies();
    EXPECT_EQ(found.size(), 2u) << testing::PrintToString(found);
    EXPECT_EQ(found.count(std::string(kProgramFiles) + "/zandrel.exe"), 1u)
        << testing::PrintToString(found);

    EXPECT_NE(msiexec("/i", older), 0) << "the older package installed over the newer one";
    EXPECT_EQ(entries(), entry);

    ASSERT_EQ(msiexec("/x", m_msi), 0);
    EXPECT_EQ(changes(m_pristine, state()), "");
}

}  // namespace

// The resource compiler's parser: DIALOG templates with their control lines,
// STRINGTABLE blocks, and ICON and BITMAP files, read into a Script.
#include <strings.h>

#include <algorithm>
#include <iterator>

#include "zrc.h"

namespace zrc {

namespace {

// The style bits the compiler itself adds, with the same values as the window
// system's style header.
constexpr uint32_t kWsPopup = 0x80000000u;
constexpr uint32_t kWsChild = 0x40000000u;
constexpr uint32_t kWsVisible = 0x10000000u;
constexpr uint32_t kWsBorder = 0x00800000u;
// Contains the kWsBorder bit, so a caption brings the border with it.
constexpr uint32_t kWsCaption = 0x00C00000u;
constexpr uint32_t kWsSysMenu = 0x00080000u;
constexpr uint32_t kWsGroup = 0x00020000u;
constexpr uint32_t kWsTabStop = 0x00010000u;
// These low bits depend on the control's class: 0x1 is centred text for a static control but the
// default button for a button.
constexpr uint32_t kSsLeft = 0x0, kSsCenter = 0x1, kSsRight = 0x2;
constexpr uint32_t kBsPushButton = 0x0, kBsDefPushButton = 0x1;

// A dialog without STYLE gets the standard popup style.
constexpr uint32_t kDefaultDialogStyle = kWsPopup | kWsBorder | kWsSysMenu;

const unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// The short control forms: keyword, class and the style they start from.
struct ShortForm {
    const char* keyword;
    const char* class_name;
    uint32_t style;
};
// Each row holds what differs between the short forms; control() adds the child and visible bits
// and reads the fields, which are the same for all. The order of rows does not matter, because
// whole words are compared.
const ShortForm kShortForms[] = {
    {"LTEXT", "static", kSsLeft | kWsGroup},
    {"CTEXT", "static", kSsCenter | kWsGroup},
    {"RTEXT", "static", kSsRight | kWsGroup},
    {"PUSHBUTTON", "button", kBsPushButton | kWsTabStop},
    {"DEFPUSHBUTTON", "button", kBsDefPushButton | kWsTabStop},
};

// Either spelling may open or close a block, and the two ends need not use the same one.
bool is_begin(const Token& t) { return t.is_ident("BEGIN") || t.is_punct("{"); }
bool is_end(const Token& t) { return t.is_ident("END") || t.is_punct("}"); }

// The slash is kept so that a file name can be appended directly: res/app.rc gives "res/", and
// app.rc gives an empty string, which leaves the name relative to the current directory.
std::string directory_of(const std::string& path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// A text name and a number never clash, even when the text consists of the same digits.
bool same_name(const ResName& a, const ResName& b)
{
    if (a.is_text != b.is_text) return false;
    // Names are looked up in any letter case, so two that differ only in case clash.
    return a.is_text ? strcasecmp(a.text.c_str(), b.text.c_str()) == 0 : a.id == b.id;
}

std::string where(const Loc& loc) { return loc.file + ":" + std::to_string(loc.line); }

// A single pass over the preprocessed tokens. Each statement is checked in full and then appended
// to m_script. The first mistake throws a CompileError, so a caller gets either a complete Script
// or none.
class Parser {
public:
    explicit Parser(Preprocessor& pp) : m_pp(pp) {}

    Script run()
    {
        while (!m_pp.peek().is(TokenKind::end_of_file)) statement();
        // The script is moved out, so a Parser can run only once.
        return std::move(m_script);
    }

private:
    void statement()
    {
        if (m_pp.peek().is_ident("STRINGTABLE")) {
            string_table();
            return;
        }
        // Copied, because the tokens are taken before it is known which message fits. FOO BAR
        // complains about the type BAR, FOO 12 about the statement FOO, and 101 12 about a missing
        // type after 101.
        Token first = m_pp.peek();
        ResName name = resource_name();
        // Asked for before the token is taken, since taking it would make it the last token and
        // lose the place of the gap.
        Loc type_loc = m_pp.expected_loc();
        Token type = m_pp.take();
        if (type.is_ident("DIALOG")) {
            dialog(std::move(name));
        } else if (type.is_ident("ICON")) {
            image(std::move(name), m_script.icons, "ICON");
        } else if (type.is_ident("BITMAP")) {
            image(std::move(name), m_script.bitmaps, "BITMAP");
        } else if (type.is(TokenKind::identifier) && !is_begin(type) && !is_end(type)) {
            throw CompileError(type.loc, "unknown resource type '" + type.text + "'");
        } else if (first.is(TokenKind::identifier)) {
            throw CompileError(first.loc, "unknown statement '" + first.text + "'");
        } else {
            throw CompileError(type_loc, "expected a resource type after " + name.describe() +
                                             ", found " + type.describe());
        }
    }

    // A number expression, a plain name, or a quoted name.
    ResName resource_name()
    {
        ResName name;
        const Token& t = m_pp.peek();
        name.loc = t.loc;
        // An identifier is a name as it stands and is not evaluated. NOT is kept out so that it
        // reaches the number parser and its error.
        if (t.is(TokenKind::string) || (t.is(TokenKind::identifier) && !t.is_ident("NOT"))) {
            name.is_text = true;
            name.text = m_pp.take().text;
            if (name.text.empty()) throw CompileError(name.loc, "empty resource name");
        } else {
            name.id = number();
        }
        return name;
    }

    // A number that is not a style: NOT has no bits to clear there.
    int32_t number()
    {
        Loc at = m_pp.peek().loc;
        Value v = evaluate(m_pp, ExprMode::resource);
        if (v.cleared != 0) throw CompileError(at, "NOT belongs in a style, not in a number");
        // Values above 0x7FFFFFFF become negative, so 0xFFFFFFFF and -1 give the same id.
        return static_cast<int32_t>(v.bits);
    }

    // Evaluates a style expression and applies it to base. Unlike number, it accepts NOT, because
    // base may hold bits that the script wants removed.
    uint32_t style_on(uint32_t base) { return evaluate(m_pp, ExprMode::resource).apply_to(base); }

    // The argument names the field just read and serves only the message.
    void comma(const char* after)
    {
        if (!m_pp.peek().is_punct(","))
            throw CompileError(m_pp.expected_loc(), std::string("expected ',' after ") + after +
                                                        ", found " + m_pp.peek().describe());
        m_pp.take();
    }

    std::string string(const char* what)
    {
        if (!m_pp.peek().is(TokenKind::string))
            throw CompileError(m_pp.expected_loc(), std::string("expected ") + what +
                                                        " as a quoted string, found " +
                                                        m_pp.peek().describe());
        return m_pp.take().text;
    }

    // These words are accepted in any number and order and have no effect on the output.
    void load_options()
    {
        static const char* const options[] = {"PRELOAD",     "LOADONCALL", "MOVEABLE", "FIXED",
                                              "DISCARDABLE", "PURE",       "IMPURE"};
        for (;;) {
            bool found = false;
            for (const char* o : options) found = found || m_pp.peek().is_ident(o);
            if (!found) return;
            m_pp.take();
        }
    }

    // x, y, cx, cy
    void rectangle(int32_t& x, int32_t& y, int32_t& cx, int32_t& cy)
    {
        x = number();
        comma("the x position");
        y = number();
        comma("the y position");
        cx = number();
        comma("the width");
        // No comma is read after the height: for the short control forms one may follow, and it
        // then introduces a style.
        cy = number();
    }

    // Returns the opening token so that at_block_end can point to it if the block is never closed.
    Token begin_block(const char* what)
    {
        if (!is_begin(m_pp.peek()))
            throw CompileError(m_pp.expected_loc(), std::string("expected BEGIN of ") + what +
                                                        ", found " + m_pp.peek().describe());
        return m_pp.take();
    }

    // True at END; an end of file inside the block is the BEGIN's mistake.
    bool at_block_end(const Token& begin)
    {
        const Token& t = m_pp.peek();
        // Tested first, because the end of the file is not an END, and the caller's loop would go
        // on to read another entry there.
        if (t.is(TokenKind::end_of_file))
            throw CompileError(begin.loc, "BEGIN without END before the end of the file");
        // A token that is not an END is left in place as the start of the next entry.
        if (!is_end(t)) return false;
        m_pp.take();
        return true;
    }

    void dialog(ResName name)
    {
        Dialog d;
        d.name = std::move(name);
        load_options();
        rectangle(d.x, d.y, d.cx, d.cy);
        // 0x80880000, used as it is only when no STYLE follows.
        d.style = kDefaultDialogStyle;
        bool has_caption = false;
        for (;;) {
            const Token& t = m_pp.peek();
            // This test has to precede the one for identifiers: "{" is not an identifier, and
            // BEGIN would be taken for a dialog statement.
            if (is_begin(t)) break;
            if (!t.is(TokenKind::identifier))
                throw CompileError(m_pp.expected_loc(),
                                   "expected BEGIN of the dialog, found " + t.describe());
            Token keyword = m_pp.take();
            if (keyword.is_ident("STYLE")) {
                // STYLE starts from 0 and so replaces the default completely. If it is repeated,
                // the last one counts.
                d.style = style_on(0);
            } else if (keyword.is_ident("CAPTION")) {
                d.caption = string("the caption");
                has_caption = true;
            } else if (keyword.is_ident("CLASS")) {
                d.class_name = string("the class name");
            } else if (keyword.is_ident("FONT")) {
                // The dialog units follow the system font whatever the script says.
                number();
                comma("the font size");
                string("the font name");
            } else {
                throw CompileError(keyword.loc, "unknown dialog statement '" + keyword.text + "'");
            }
        }
        // Done after the loop because a STYLE line after CAPTION would overwrite the bits. The
        // flag also covers an empty caption, which the text alone could not show.
        if (has_caption) d.style |= kWsCaption;
        Token begin = begin_block("the dialog");
        while (!at_block_end(begin)) d.controls.push_back(control());
        // Only dialogs are compared, so an icon or a bitmap may have the same name as a dialog.
        for (const Dialog& other : m_script.dialogs) {
            if (same_name(other.name, d.name))
                throw CompileError(d.name.loc, "duplicate DIALOG " + d.name.describe() +
                                                   " (first at " + where(other.name.loc) + ")");
        }
        m_script.dialogs.push_back(std::move(d));
    }

    // Control text: a string, or a number (an ordinal), which leaves the text empty.
    std::string control_text()
    {
        if (m_pp.peek().is(TokenKind::string)) return m_pp.take().text;
        number();
        return "";
    }

    // Reads one control line. CONTROL has its class and a required style before the rectangle; the
    // short forms take the class from the table and allow a style after the rectangle. Control ids
    // are not checked for duplicates.
    Control control()
    {
        Token keyword = m_pp.take();
        Control c;
        if (keyword.is_ident("CONTROL")) {
            c.text = control_text();
            comma("the control text");
            c.id = number();
            comma("the control id");
            c.class_name = string("the control class");
            comma("the control class");
            // The child and visible bits are the base here, so they need not be written in the
            // script.
            c.style = style_on(kWsChild | kWsVisible);
            comma("the control style");
            rectangle(c.x, c.y, c.cx, c.cy);
            return c;
        }
        for (const ShortForm& form : kShortForms) {
            if (!keyword.is_ident(form.keyword)) continue;
            c.class_name = form.class_name;
            c.text = control_text();
            comma("the control text");
            c.id = number();
            comma("the control id");
            rectangle(c.x, c.y, c.cx, c.cy);
            // For LTEXT this is 0x40000000 + 0x10000000 + 0x20000, that is 0x50020000.
            c.style = kWsChild | kWsVisible | form.style;
            if (m_pp.peek().is_punct(",")) {
                m_pp.take();
                // The written style is applied on top of the form's own, so naming a bit does not
                // lose the defaults.
                c.style = style_on(c.style);
            }
            return c;
        }
        if (keyword.is(TokenKind::identifier))
            throw CompileError(keyword.loc, "unknown control statement '" + keyword.text + "'");
        throw CompileError(keyword.loc,
                           "expected a control statement, found " + keyword.describe());
    }

    void string_table()
    {
        // Takes the STRINGTABLE keyword itself, which statement has only looked at.
        m_pp.take();
        load_options();
        Token begin = begin_block("the STRINGTABLE");
        while (!at_block_end(begin)) {
            StringRes s;
            s.loc = m_pp.peek().loc;
            s.id = number();
            // The comma is optional, because a number expression ends by itself in front of a
            // string.
            if (m_pp.peek().is_punct(",")) m_pp.take();
            s.text = string("the text");
            // All tables of a script share this one list, so an id used in an earlier STRINGTABLE
            // is a duplicate too.
            for (const StringRes& other : m_script.strings) {
                if (other.id == s.id)
                    throw CompileError(s.loc, "duplicate string " + std::to_string(s.id) +
                                                  " (first at " + where(other.loc) + ")");
            }
            m_script.strings.push_back(std::move(s));
        }
    }

    // The list is m_script's icons or bitmaps and decides where the image goes; type only words
    // the messages.
    void image(ResName name, std::vector<ImageRes>& list, const char* type)
    {
        load_options();
        if (!m_pp.peek().is(TokenKind::string))
            throw CompileError(m_pp.expected_loc(), std::string("expected the ") + type +
                                                        " file name as a quoted string, found " +
                                                        m_pp.peek().describe());
        Token file = m_pp.take();
        if (file.text.empty())
            throw CompileError(file.loc, std::string("empty ") + type + " file name");
        ImageRes img;
        img.name = std::move(name);
        // Image files are found next to the script that names them.
        img.path = file.text.front() == '/' ? file.text : directory_of(file.loc.file) + file.text;
        // No value means the file could not be read. An empty file does give a value and is
        // refused by the signature check instead.
        std::optional<std::string> bytes = m_pp.read(img.path);
        if (!bytes) throw CompileError(file.loc, "cannot read image file '" + file.text + "'");
        img.bytes.assign(bytes->begin(), bytes->end());
        // The size is tested first so that the comparison cannot run past the end of a short file.
        // Nothing after the signature is examined.
        if (img.bytes.size() < sizeof kPngSignature ||
            !std::equal(std::begin(kPngSignature), std::end(kPngSignature), img.bytes.begin()))
            throw CompileError(file.loc, "image file '" + file.text + "' is not a PNG file");
        // Each list is checked on its own, so an icon and a bitmap may share a name.
        for (const ImageRes& other : list) {
            if (same_name(other.name, img.name))
                throw CompileError(img.name.loc, std::string("duplicate ") + type + " " +
                                                     img.name.describe() + " (first at " +
                                                     where(other.name.loc) + ")");
        }
        // Must come before the move below, which takes the path out of img. main adds these paths
        // to the depfile's list, where a file used twice is written once.
        m_script.images_read.push_back(img.path);
        list.push_back(std::move(img));
    }

    // Only a reference, so the preprocessor must outlive the parser.
    Preprocessor& m_pp;
    Script m_script;
};

}  // namespace

// For messages: text names appear in quotes, so ' 5' style names and plain numbers can be told
// apart.
std::string ResName::describe() const { return is_text ? "'" + text + "'" : std::to_string(id); }

Script parse(Preprocessor& pp)
{
    Parser parser(pp);
    return parser.run();
}

}  // namespace zrc

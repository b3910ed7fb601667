// The resource compiler's shared pieces: source locations and errors, tokens, the
// lexer, the preprocessor, the compiled script model and the stages that use them.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace zrc {

// Where a token starts: the file as given or as included, and its 1-based line.
struct Loc {
    std::string file;
    int line = 0;
};

// Every compile error: reported as "FILE:LINE: error: message" and nothing is written.
class CompileError : public std::runtime_error {
public:
    CompileError(Loc loc, const std::string& message)
        : std::runtime_error(message), m_loc(std::move(loc))
    {
    }
    const Loc& loc() const { return m_loc; }

private:
    Loc m_loc;
};

enum class TokenKind { identifier, number, string, punct, end_of_line, end_of_file };

struct Token {
    TokenKind kind = TokenKind::end_of_file;
    std::string text;    // spelling; for a string, its decoded bytes
    uint32_t value = 0;  // value of a number
    Loc loc;
    bool line_start = false;    // first token of its line
    bool space_before = false;  // whitespace or a comment right before it

    bool is(TokenKind k) const { return kind == k; }
    bool is_punct(const char* p) const { return kind == TokenKind::punct && text == p; }
    bool is_ident(const char* name) const;  // case-insensitive, as keywords are
    std::string describe() const;           // for messages: 'x', a string, end of file
};

// Splits one file into tokens. Comments are whitespace; a backslash before a newline
// joins the two lines; strings are decoded (C escapes and "" for one quote).
class Lexer {
public:
    Lexer(std::string file, std::string text);
    Token next();
    // Reads the "name" or <name> of an #include, without escape processing.
    std::string header_name(const Loc& at);
    const std::string& file() const { return m_file; }

private:
    int peek(size_t ahead = 0) const;
    void skip_space_and_comments(bool& saw_space);
    void lex_number(Token& t);
    void lex_string(Token& t);
    void lex_escape(Token& t, std::string& out);

    std::string m_file;
    std::string m_text;
    size_t m_pos = 0;
    int m_line = 1;
    bool m_at_line_start = true;
};

// Something the parser and the expression evaluator read tokens from.
class TokenSource {
public:
    virtual ~TokenSource() = default;
    virtual const Token& peek() = 0;
    Token take();
    // Where to report a token that is missing before peek(): at the next token when
    // it is on the line of the last one taken, otherwise at that last token, since
    // the missing one belongs at the end of its line.
    Loc expected_loc();

protected:
    virtual Token take_token() = 0;

private:
    Loc m_last;
    bool m_have_last = false;
};

// The result of an expression. `cleared` holds the bits that NOT removed, so that a
// control's default style bits can be taken away as well: style = (base & ~cleared) | bits.
struct Value {
    uint32_t bits = 0;
    uint32_t cleared = 0;
    uint32_t apply_to(uint32_t base) const { return (base & ~cleared) | bits; }
};

enum class ExprMode {
    resource,     // names must be #defined; NOT is allowed
    preprocessor  // #if: unknown names are 0; ! == != < > <= >= && || are allowed
};

Value evaluate(TokenSource& src, ExprMode mode);

// Reads a whole file: its bytes, or nothing when it cannot be read.
using FileReader = std::function<std::optional<std::string>(const std::string& path)>;
std::optional<std::string> read_file(const std::string& path);

// Reads the files of a script and hands out its tokens with every directive carried
// out and every macro expanded. Included C headers only give their directives.
// Every file, included or named by a resource, is read through `reader`.
class Preprocessor : public TokenSource {
public:
    explicit Preprocessor(std::vector<std::string> include_dirs, FileReader reader = read_file);
    ~Preprocessor() override;
    // Opens the main script; false when it cannot be read.
    bool open(const std::string& path);
    std::optional<std::string> read(const std::string& path) const { return m_reader(path); }
    const Token& peek() override;
    // Every file read so far, main script first.
    const std::vector<std::string>& files() const { return m_files; }

protected:
    Token take_token() override;

private:
    struct File;
    struct Macro {
        std::vector<Token> body;
        bool has_parameters = false;  // kept only so that a use can be reported
    };
    struct Cond {
        Loc loc;
        bool taking = false;     // this branch is being read
        bool any_taken = false;  // some branch of this #if was taken
        bool seen_else = false;
    };

    Token next_token();
    void directive(const Token& hash);
    void include(const Token& keyword);
    void define(const Token& keyword);
    void conditional(const Token& keyword, const std::string& name, std::vector<Token>& rest);
    bool condition_value(const Token& keyword, std::vector<Token>& rest);
    std::vector<Token> rest_of_line();
    void expand(const Token& name, const Loc& at, std::set<std::string>& active,
                std::vector<Token>& out);
    bool active() const;

    std::vector<std::string> m_include_dirs;
    FileReader m_reader;
    std::vector<std::unique_ptr<File>> m_stack;
    std::map<std::string, Macro> m_macros;
    std::vector<Token> m_pending;  // expanded tokens, in reverse order
    std::vector<std::string> m_files;
    Token m_peeked;
    bool m_have_peeked = false;
};

// ---- The compiled script ---------------------------------------------------------------

// A resource's name: a number, or a text name kept as written.
struct ResName {
    bool is_text = false;
    std::string text;
    int32_t id = -1;
    Loc loc;
    std::string describe() const;
};

struct Control {
    std::string class_name;
    std::string text;
    int32_t id = 0;
    uint32_t style = 0;
    int32_t x = 0, y = 0, cx = 0, cy = 0;
};

struct Dialog {
    ResName name;
    uint32_t style = 0;
    int32_t x = 0, y = 0, cx = 0, cy = 0;
    std::string caption;
    std::string class_name;
    std::vector<Control> controls;
};

struct StringRes {
    int32_t id = 0;
    std::string text;
    Loc loc;
};

struct ImageRes {
    ResName name;
    std::string path;
    std::vector<unsigned char> bytes;
};

struct Script {
    std::vector<Dialog> dialogs;
    std::vector<StringRes> strings;
    std::vector<ImageRes> icons;
    std::vector<ImageRes> bitmaps;
    std::vector<std::string> images_read;
};

// Parses the whole token stream into a script; throws CompileError.
Script parse(Preprocessor& pp);

// The C++ source that defines `extern const winsys::res::Module <symbol>`.
std::string emit_cpp(const Script& script, const std::string& symbol, const std::string& input);
// A Makefile rule: "target: dep dep ...".
std::string emit_depfile(const std::string& target, const std::vector<std::string>& deps);
// A C++ string literal holding exactly these bytes.
std::string cpp_literal(const std::string& bytes);

}  // namespace zrc

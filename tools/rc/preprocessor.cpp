// The resource compiler's preprocessor: #include, #define and #undef, the #if family,
// and macro expansion, over a stack of open files.
#include <fstream>
#include <optional>
#include <sstream>

#include "zrc.h"

namespace zrc {

namespace {

// Tokens are pulled one at a time: peek and take_token sit on next_token, which drains m_pending
// first and then lexes from the file on top of m_stack. A "#" that starts a line goes to
// directive, which consumes that line and may push a file, change m_macros or change the
// conditions of the current file. Both next_token and active use m_stack.back() unchecked, so open
// must have succeeded before the first token is asked for.
constexpr size_t kMaxIncludeDepth = 40;
// A macro's expansion is a few tokens in any real script; these bounds stop one
// whose bodies name each other twice over from growing without end.
constexpr size_t kMaxMacroNesting = 200;
constexpr size_t kMaxExpansionTokens = 4096;

// "res/app.rc" gives "res"; "app.rc" gives an empty string, which makes join return the name
// unchanged.
std::string directory_of(const std::string& path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string join(const std::string& dir, const std::string& name)
{
    if (dir.empty() || name.front() == '/') return name;
    return dir + "/" + name;
}

// C headers hold declarations the resource compiler has no use for: from them it
// takes only the directives.
bool is_c_header(const std::string& path)
{
    for (const char* ext : {".h", ".hh", ".hpp", ".hxx"}) {
        std::string e(ext);
        if (path.size() > e.size() && path.compare(path.size() - e.size(), e.size(), e) == 0)
            return true;
    }
    return false;
}

// The tokens of one directive line, for the expression evaluator.
class LineSource : public TokenSource {
public:
    LineSource(std::vector<Token> tokens, const Loc& end_loc) : m_tokens(std::move(tokens))
    {
        // Once the tokens run out this one is returned again and again, so the evaluator sees an
        // end of line and not the end of the vector.
        m_end.kind = TokenKind::end_of_line;
        m_end.loc = end_loc;
    }
    const Token& peek() override { return m_at < m_tokens.size() ? m_tokens[m_at] : m_end; }

protected:
    Token take_token() override { return m_at < m_tokens.size() ? m_tokens[m_at++] : m_end; }

private:
    std::vector<Token> m_tokens;
    size_t m_at = 0;
    Token m_end;
};

Token number_token(uint32_t value, const Loc& loc)
{
    Token t;
    t.kind = TokenKind::number;
    t.value = value;
    t.text = std::to_string(value);
    t.loc = loc;
    return t;
}

}  // namespace

std::optional<std::string> read_file(const std::string& path)
{
    // Binary mode keeps the bytes as they are on disk. An empty file yields an empty string, not
    // nullopt.
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return text.str();
}

struct Preprocessor::File {
    File(std::string path_, std::string text)
        : path(path_),
          dir(directory_of(path_)),
          header(is_c_header(path_)),
          lexer(std::move(path_), std::move(text))
    {
    }
    std::string path;
    std::string dir;
    bool header;
    // Must stay declared after path, dir and header: members are initialised in declaration order,
    // and this one moves path_ away while the others still read it.
    Lexer lexer;
    // Kept per file, so an #if must be closed in the file that opened it.
    std::vector<Cond> conds;
};

Preprocessor::Preprocessor(std::vector<std::string> include_dirs, FileReader reader)
    : m_include_dirs(std::move(include_dirs)), m_reader(std::move(reader))
{
}

// Defined here because destroying m_stack needs the complete File, which the header only declares.
Preprocessor::~Preprocessor() = default;

// Serves both the main script and #include: the new file goes on top of the stack, so the next
// token comes from it. On failure nothing changes, which lets include try another path. A file
// opened twice is listed twice in m_files.
bool Preprocessor::open(const std::string& path)
{
    std::optional<std::string> text = m_reader(path);
    if (!text) return false;
    m_stack.push_back(std::make_unique<File>(path, std::move(*text)));
    m_files.push_back(path);
    return true;
}

const Token& Preprocessor::peek()
{
    if (!m_have_peeked) {
        m_peeked = next_token();
        m_have_peeked = true;
    }
    return m_peeked;
}

Token Preprocessor::take_token()
{
    peek();
    m_have_peeked = false;
    return m_peeked;
}

bool Preprocessor::active() const
{
    // Looking at the innermost condition is enough: an #if inside a skipped part gets taking =
    // false, and a file is included only from a part being read.
    const std::vector<Cond>& conds = m_stack.back()->conds;
    return conds.empty() || conds.back().taking;
}

Token Preprocessor::next_token()
{
    for (;;) {
        if (!m_pending.empty()) {
            Token t = std::move(m_pending.back());
            m_pending.pop_back();
            return t;
        }
        File& f = *m_stack.back();
        Token t = f.lexer.next();
        if (t.is(TokenKind::end_of_file)) {
            if (!f.conds.empty()) {
                throw CompileError(f.conds.back().loc, "#if or #ifdef without #endif");
            }
            // The main script is never popped, so m_stack.back() stays valid after the end.
            if (m_stack.size() == 1) return t;
            m_stack.pop_back();
            continue;
        }
        if (t.is(TokenKind::end_of_line)) continue;
        // Handled before the active() test, since #else and #endif must be seen in skipped parts
        // and headers must still give their directives.
        if (t.line_start && t.is_punct("#")) {
            directive(t);
            continue;
        }
        if (!active() || f.header) continue;
        if (t.is(TokenKind::identifier) && m_macros.count(t.text)) {
            std::set<std::string> expanding;
            std::vector<Token> out;
            expand(t, t.loc, expanding, out);
            // Stored backwards because tokens are popped from the back: a body a b c is pushed as
            // c b a. An empty body pushes nothing and the loop goes on to the next token.
            m_pending.insert(m_pending.end(), out.rbegin(), out.rend());
            continue;
        }
        return t;
    }
}

// Replaces a macro name by its body, expanding names in the body in turn. A name
// being expanded is left as it is inside its own body, so recursion ends. The
// tokens take the place of the name, so errors point at the line that used it.
void Preprocessor::expand(const Token& name, const Loc& at, std::set<std::string>& expanding,
                          std::vector<Token>& out)
{
    const Macro& macro = m_macros.at(name.text);
    if (macro.has_parameters)
        throw CompileError(at, "macro '" + name.text + "' has parameters, which are not supported");
    // Each level adds one name and removes it on return, so the size of the set is the nesting
    // depth.
    if (expanding.size() >= kMaxMacroNesting)
        throw CompileError(at, "macro '" + name.text + "' nested too deeply");
    expanding.insert(name.text);
    for (Token b : macro.body) {
        b.loc = at;
        b.line_start = false;
        if (b.is(TokenKind::identifier) && m_macros.count(b.text) && !expanding.count(b.text)) {
            expand(b, at, expanding, out);
        } else {
            out.push_back(std::move(b));
        }
        // Thirteen macros that each name the next one twice would give 8192 tokens; twelve give
        // 4096, which still passes. On an #if line, out also holds the tokens before this macro,
        // so the limit covers the line so far.
        if (out.size() > kMaxExpansionTokens)
            throw CompileError(at, "macros expand to too many tokens here");
    }
    // Lets the name expand again beside itself: with A defined as B B, both uses of B are
    // replaced.
    expanding.erase(name.text);
}

// Consumes the line's end as well. On a last line without a newline that is the end_of_file token,
// so next_token relies on the lexer returning it again.
std::vector<Token> Preprocessor::rest_of_line()
{
    std::vector<Token> tokens;
    for (;;) {
        Token t = m_stack.back()->lexer.next();
        if (t.is(TokenKind::end_of_line) || t.is(TokenKind::end_of_file)) return tokens;
        tokens.push_back(std::move(t));
    }
}

void Preprocessor::directive(const Token& hash)
{
    File& f = *m_stack.back();
    Token name = f.lexer.next();
    if (name.is(TokenKind::end_of_line) || name.is(TokenKind::end_of_file)) return;  // "#" alone
    std::vector<Token> rest;
    const std::string& d = name.text;
    if (name.is(TokenKind::identifier) && (d == "if" || d == "ifdef" || d == "ifndef" ||
                                           d == "elif" || d == "else" || d == "endif")) {
        rest = rest_of_line();
        conditional(name, d, rest);
        return;
    }
    // Comes after the conditional family, which has to be tracked even here; other directives in a
    // skipped part are dropped without being checked.
    if (!active()) {
        rest_of_line();
        return;
    }
    if (!name.is(TokenKind::identifier)) {
        rest_of_line();
        if (f.header) return;
        throw CompileError(hash.loc, "malformed directive");
    }
    // include and define get the line unread: a header name has to be read by header_name before
    // the lexer splits it into tokens.
    if (d == "include") {
        include(name);
    } else if (d == "define") {
        define(name);
    } else if (d == "undef") {
        rest = rest_of_line();
        if (rest.size() != 1 || !rest[0].is(TokenKind::identifier))
            throw CompileError(name.loc, "expected one name after #undef");
        m_macros.erase(rest[0].text);
    } else if (d == "error") {
        rest = rest_of_line();
        std::string message = "#error";
        for (const Token& t : rest) message += " " + t.text;
        throw CompileError(name.loc, message);
    } else {
        rest_of_line();
        // #pragma once and the like mean nothing here; in a resource script an
        // unknown directive is a mistake.
        if (!f.header) throw CompileError(name.loc, "unknown directive '#" + d + "'");
    }
}

void Preprocessor::include(const Token& keyword)
{
    File& f = *m_stack.back();
    std::string name = f.lexer.header_name(keyword.loc);
    // Has to run before open pushes the new file, because rest_of_line reads from the top of the
    // stack and would otherwise swallow the included file's first line.
    if (!rest_of_line().empty()) throw CompileError(keyword.loc, "extra text after #include");
    // The main script counts too, so at most 39 includes can be open below it. This also ends a
    // file that includes itself.
    if (m_stack.size() >= kMaxIncludeDepth)
        throw CompileError(keyword.loc, "#include nested too deeply");
    // The including file's directory first, then each -I directory in order.
    std::vector<std::string> candidates{join(f.dir, name)};
    if (name.front() != '/') {
        for (const std::string& dir : m_include_dirs) candidates.push_back(join(dir, name));
    }
    // The first path that can be read wins; one that cannot is passed over silently.
    for (const std::string& path : candidates) {
        if (open(path)) return;
    }
    throw CompileError(keyword.loc, "cannot find include file '" + name + "'");
}

void Preprocessor::define(const Token& keyword)
{
    Token name = m_stack.back()->lexer.next();
    if (!name.is(TokenKind::identifier))
        throw CompileError(keyword.loc, "expected a name after #define");
    std::vector<Token> body = rest_of_line();
    // The space decides: "#define A (1)" has the body (1), while "#define A(x) x" has parameters.
    bool has_parameters = !body.empty() && body[0].is_punct("(") && !body[0].space_before;
    // A C header may define such macros for its C users; a script may not use them.
    if (has_parameters && !m_stack.back()->header)
        throw CompileError(keyword.loc, "macros with parameters are not supported");
    // A second #define of the same name replaces the first without an error.
    m_macros[name.text] = Macro{std::move(body), has_parameters};
}

void Preprocessor::conditional(const Token& keyword, const std::string& d, std::vector<Token>& rest)
{
    std::vector<Cond>& conds = m_stack.back()->conds;
    if (d == "if" || d == "ifdef" || d == "ifndef") {
        bool parent = active();
        bool value = false;
        // In a skipped part the condition is not evaluated, so a malformed one there raises no
        // error.
        if (parent && d == "if") {
            value = condition_value(keyword, rest);
        } else if (parent) {
            if (rest.size() != 1 || !rest[0].is(TokenKind::identifier))
                throw CompileError(keyword.loc, "expected one name after #" + d);
            value = m_macros.count(rest[0].text) == (d == "ifdef" ? 1u : 0u);
        }
        Cond c;
        c.loc = keyword.loc;
        c.taking = value;
        // Inside a skipped part, no branch is ever taken.
        c.any_taken = value || !parent;
        conds.push_back(c);
        return;
    }
    if (conds.empty()) throw CompileError(keyword.loc, "#" + d + " without #if");
    Cond& c = conds.back();
    if (d == "endif") {
        conds.pop_back();
        return;
    }
    if (c.seen_else) throw CompileError(keyword.loc, "#" + d + " after #else");
    if (d == "else") {
        // Reads any_taken before the next line sets it. After #if 0 the #else is taken; after #if
        // 1, or inside a skipped part, it is not.
        c.taking = !c.any_taken;
        c.any_taken = true;
        c.seen_else = true;
    } else {  // elif
        // Once a branch has been taken the condition is not evaluated at all.
        c.taking = !c.any_taken && condition_value(keyword, rest);
        c.any_taken = c.any_taken || c.taking;
    }
}

// The value of an #if line: `defined NAME` and `defined(NAME)` first, then macros
// are expanded, then names that are left count as 0, as in C.
bool Preprocessor::condition_value(const Token& keyword, std::vector<Token>& rest)
{
    if (rest.empty()) throw CompileError(keyword.loc, "#" + keyword.text + " without a condition");
    std::vector<Token> tokens;
    for (size_t i = 0; i < rest.size(); ++i) {
        const Token& t = rest[i];
        // Must come before expansion: with A defined as 1, defined(A) would otherwise turn into
        // defined(1) and be rejected.
        if (t.is(TokenKind::identifier) && t.text == "defined") {
            bool paren = i + 1 < rest.size() && rest[i + 1].is_punct("(");
            size_t at = i + (paren ? 2 : 1);
            if (at >= rest.size() || !rest[at].is(TokenKind::identifier) ||
                (paren && (at + 1 >= rest.size() || !rest[at + 1].is_punct(")"))))
                throw CompileError(t.loc, "expected a name after 'defined'");
            tokens.push_back(number_token(m_macros.count(rest[at].text) ? 1 : 0, t.loc));
            // Leaves i on the last token used. For defined ( A ) starting at 0, at is 2 and i
            // becomes 3, the closing parenthesis, so the loop resumes at 4.
            i = at + (paren ? 1 : 0);
        } else if (t.is(TokenKind::identifier) && m_macros.count(t.text)) {
            std::set<std::string> expanding;
            expand(t, t.loc, expanding, tokens);
        } else {
            tokens.push_back(t);
        }
    }
    for (Token& t : tokens) {
        if (t.is(TokenKind::identifier)) t = number_token(0, t.loc);
    }
    LineSource src(std::move(tokens), keyword.loc);
    Value v = evaluate(src, ExprMode::preprocessor);
    // Text left after a complete expression, as in "#if 1 2", is an error and not ignored.
    if (!src.peek().is(TokenKind::end_of_line))
        throw CompileError(src.peek().loc,
                           "unexpected " + src.peek().describe() + " in #" + keyword.text);
    return v.bits != 0;
}

}  // namespace zrc

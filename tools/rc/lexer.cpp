// The resource compiler's lexer: identifiers, numbers with their values, decoded
// strings and punctuation, with comments skipped and line breaks reported.
#include <strings.h>

#include <cctype>

#include "zrc.h"

namespace zrc {

namespace {

// The argument is a result of Lexer::peek, 0 to 255 or -1, which the ctype functions accept; a
// plain char above 0x7F could be negative.
bool is_ident_start(int c) { return std::isalpha(c) || c == '_'; }
bool is_ident_char(int c) { return std::isalnum(c) || c == '_'; }

// The value of a hex digit, or -1 for anything else, including the -1 that peek gives at the end
// of the text.
int hex_digit(int c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

// Keywords match in any letter case, so begin and BEGIN are the same. A string with the same text
// does not match, because the kind is checked first.
bool Token::is_ident(const char* name) const
{
    return kind == TokenKind::identifier && strcasecmp(text.c_str(), name) == 0;
}

std::string Token::describe() const
{
    switch (kind) {
    case TokenKind::end_of_file: return "end of file";
    case TokenKind::end_of_line: return "end of line";
    case TokenKind::string: return "a string";
    default: return "'" + text + "'";
    }
}

Lexer::Lexer(std::string file, std::string text) : m_file(std::move(file)), m_text(std::move(text))
{
}

// Looks ahead without moving. The cast keeps a 0xFF byte at 255, apart from the -1 that means the
// end of the text.
int Lexer::peek(size_t ahead) const
{
    size_t at = m_pos + ahead;
    return at < m_text.size() ? static_cast<unsigned char>(m_text[at]) : -1;
}

// Stops in front of a line break, which next reports as a token. saw_space is set when anything
// was skipped and is never reset here.
void Lexer::skip_space_and_comments(bool& saw_space)
{
    for (;;) {
        int c = peek();
        // The carriage return counts as space, so a line ending in "\r\n" gives the same single
        // end_of_line token as one ending in "\n".
        if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
            ++m_pos;
        } else if (c == '\\' && (peek(1) == '\n' || (peek(1) == '\r' && peek(2) == '\n'))) {
            // A continued line: the break does not end the line.
            m_pos += peek(1) == '\n' ? 2 : 3;
            ++m_line;
        } else if (c == '/' && peek(1) == '/') {
            while (peek() != -1 && peek() != '\n') ++m_pos;
        } else if (c == '/' && peek(1) == '*') {
            // The start is kept because m_line moves on inside the comment, and an unterminated
            // one is reported where it opened.
            Loc start{m_file, m_line};
            m_pos += 2;
            while (!(peek() == '*' && peek(1) == '/')) {
                if (peek() == -1) throw CompileError(start, "unterminated comment");
                // Line breaks inside a block comment are counted but give no token, so the text
                // after the comment still belongs to the line it began on.
                if (peek() == '\n') ++m_line;
                ++m_pos;
            }
            m_pos += 2;
        } else {
            return;
        }
        saw_space = true;
    }
}

// Returns one token per call and, once the text is used up, end_of_file on every further call.
// line_start marks the first token after a line break, with spaces and comments before it ignored.
Token Lexer::next()
{
    Token t;
    skip_space_and_comments(t.space_before);
    // Taken after the skipping, when m_line is the token's own line. An end_of_line token gets the
    // number of the line it ends, because m_line is raised afterwards.
    t.loc = {m_file, m_line};
    int c = peek();
    if (c == -1) {
        t.kind = TokenKind::end_of_file;
        t.line_start = m_at_line_start;
        return t;
    }
    if (c == '\n') {
        t.kind = TokenKind::end_of_line;
        ++m_pos;
        ++m_line;
        m_at_line_start = true;
        return t;
    }
    t.line_start = m_at_line_start;
    m_at_line_start = false;

    // This must come before the identifier test, which would otherwise take the L as a name of its
    // own. The quote has to follow directly.
    if (c == 'L' && peek(1) == '"') {
        // A wide string: kept as the same UTF-8 bytes.
        ++m_pos;
        lex_string(t);
    } else if (is_ident_start(c)) {
        t.kind = TokenKind::identifier;
        size_t start = m_pos;
        while (is_ident_char(peek())) ++m_pos;
        t.text = m_text.substr(start, m_pos - start);
    } else if (std::isdigit(c)) {
        lex_number(t);
    } else if (c == '"') {
        lex_string(t);
    } else {
        t.kind = TokenKind::punct;
        // Pairs are tried before single characters, so "<=" is one token and not two. Any other
        // byte becomes a token of its own, and it is left to the parsers to reject it.
        static const char* const pairs[] = {"==", "!=", "<=", ">=", "&&", "||"};
        for (const char* p : pairs) {
            if (c == p[0] && peek(1) == p[1]) t.text = p;
        }
        if (t.text.empty()) t.text = std::string(1, static_cast<char>(c));
        m_pos += t.text.size();
    }
    return t;
}

// Reads decimal or 0x numbers with any run of L and U suffixes. A leading zero does not change the
// base: 010 is 10. A sign is not part of the number but an operator.
void Lexer::lex_number(Token& t)
{
    t.kind = TokenKind::number;
    size_t start = m_pos;
    uint64_t value = 0;
    // Once set it stays set, so a number long enough to wrap the 64-bit value round to something
    // small is still refused.
    bool too_large = false;
    // Without a hex digit after the x, the decimal branch reads just the 0, and the x left over
    // makes the number malformed.
    if (peek() == '0' && (peek(1) == 'x' || peek(1) == 'X') && hex_digit(peek(2)) >= 0) {
        m_pos += 2;
        while (hex_digit(peek()) >= 0) {
            value = value * 16 + static_cast<uint64_t>(hex_digit(peek()));
            too_large |= value > 0xFFFFFFFFu;
            ++m_pos;
        }
    } else {
        while (std::isdigit(peek())) {
            value = value * 10 + static_cast<uint64_t>(peek() - '0');
            too_large |= value > 0xFFFFFFFFu;
            ++m_pos;
        }
    }
    while (peek() == 'L' || peek() == 'l' || peek() == 'U' || peek() == 'u') ++m_pos;
    // A letter, digit or underscore left after the suffixes, as in 12ab, spoils the number. The
    // rest is read before throwing so that the message shows the whole word.
    bool malformed = is_ident_char(peek());
    while (is_ident_char(peek())) ++m_pos;
    t.text = m_text.substr(start, m_pos - start);
    if (malformed) throw CompileError(t.loc, "malformed number '" + t.text + "'");
    if (too_large) throw CompileError(t.loc, "number '" + t.text + "' does not fit in 32 bits");
    t.value = static_cast<uint32_t>(value);
}

// Expects m_pos on the opening quote and leaves it after the closing one. The text is stored
// decoded and without quotes; errors name the line where the string starts.
void Lexer::lex_string(Token& t)
{
    t.kind = TokenKind::string;
    ++m_pos;  // the opening quote
    for (;;) {
        int c = peek();
        if (c == -1 || c == '\n') throw CompileError(t.loc, "unterminated string");
        if (c == '"') {
            // A quote ends the string unless another follows directly: "a""b" is read as a"b.
            if (peek(1) != '"') {
                ++m_pos;
                return;
            }
            t.text += '"';  // "" inside a string stands for one quote
            m_pos += 2;
        } else if (c == '\\') {
            lex_escape(t, t.text);
        } else {
            t.text += static_cast<char>(c);
            ++m_pos;
        }
    }
}

// Decodes one escape, starting on its backslash. Simple escapes leave the switch and pass their
// letter at the end; the hex and octal ones return early, since they have already moved past their
// digits.
void Lexer::lex_escape(Token& t, std::string& out)
{
    ++m_pos;  // the backslash
    int c = peek();
    switch (c) {
    case 'n': out += '\n'; break;
    case 'r': out += '\r'; break;
    case 't': out += '\t'; break;
    case 'a': out += '\a'; break;
    case 'b': out += '\b'; break;
    case 'f': out += '\f'; break;
    case 'v': out += '\v'; break;
    case '\\': out += '\\'; break;
    case '"': out += '"'; break;
    case '\'': out += '\''; break;
    case '?': out += '?'; break;
    case 'x': {
        ++m_pos;
        int value = 0, digits = 0;
        // At most two digits are taken, so \x41B is the letter A followed by a plain B.
        while (digits < 2 && hex_digit(peek()) >= 0) {
            value = value * 16 + hex_digit(peek());
            ++m_pos;
            ++digits;
        }
        if (digits == 0) throw CompileError(t.loc, "\\x without hex digits in a string");
        out += static_cast<char>(value);
        return;
    }
    default:
        if (c >= '0' && c <= '7') {
            int value = 0, digits = 0;
            // One to three digits are taken. \377 gives 255, the largest value that fits a byte;
            // \400 would be 256 and is refused.
            while (digits < 3 && peek() >= '0' && peek() <= '7') {
                value = value * 8 + (peek() - '0');
                ++m_pos;
                ++digits;
            }
            if (value > 0xFF) throw CompileError(t.loc, "octal escape out of range");
            out += static_cast<char>(value);
            return;
        }
        if (c == -1 || c == '\n') throw CompileError(t.loc, "unterminated string");
        throw CompileError(t.loc, std::string("unknown escape sequence '\\") +
                                      static_cast<char>(c) + "' in a string");
    }
    ++m_pos;
}

// Reads the name straight from the text at the current position, so it must be called before next
// has moved past it. Backslashes are kept as they stand, and the result does not tell which kind
// of delimiter was used.
std::string Lexer::header_name(const Loc& at)
{
    while (peek() == ' ' || peek() == '\t') ++m_pos;
    int open = peek();
    // Zero stands for neither form of delimiter.
    int close = open == '"' ? '"' : open == '<' ? '>' : 0;
    if (close == 0) throw CompileError(at, "expected \"file\" after #include");
    size_t start = ++m_pos;
    while (peek() != close) {
        if (peek() == -1 || peek() == '\n')
            throw CompileError(at, "unterminated file name after #include");
        ++m_pos;
    }
    std::string name = m_text.substr(start, m_pos - start);
    ++m_pos;
    if (name.empty()) throw CompileError(at, "empty file name after #include");
    return name;
}

}  // namespace zrc

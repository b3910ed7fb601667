// The resource compiler's number expressions: C operators on 32-bit values with
// C precedence, and the resource language's NOT, which clears bits in a '|' chain.
#include "zrc.h"

namespace zrc {

namespace {

// The operator numbers rank how tightly operators bind, and a higher number binds tighter. kOr is
// named because NOT also needs it: its operand starts one step above '|'.
constexpr int kOr = 3;  // the precedence of '|', whose operands may carry NOT

// How deeply parentheses and unary operators may nest: the parser recurses for
// each level, and a script must not be able to overflow the stack.
constexpr int kMaxNesting = 256;

// A recursive descent parser made for one expression. parse handles the binary operators, operand
// the NOT prefix, unary the signs, and primary the numbers and parentheses, which lead back to
// parse. A Value carries bits to set and bits to clear, and the two sets never overlap.
class ExprParser {
public:
    ExprParser(TokenSource& src, ExprMode mode) : m_src(src), m_mode(mode) {}

    // Precedence climbing: reads operators that bind at least as tightly as min_prec.
    Value parse(int min_prec, bool allow_not)
    {
        // parse and unary each count one level, so a parenthesis costs two: 127 nested pairs
        // around a number still fit, and 128 do not.
        Nesting nesting(*this);
        Value lhs = operand(allow_not);
        for (;;) {
            const Token& op = m_src.peek();
            int prec = precedence(op);
            // precedence gives -1 for a token that is not an operator here, which is below every
            // min_prec in use, so that token ends the expression and stays unread.
            if (prec < min_prec) return lhs;
            Token op_token = m_src.take();
            // Asking for prec + 1 makes equal operators group to the left: in 10 - 3 - 2 the right
            // side stops after 3, giving 7, and the loop then subtracts 2 to give 5.
            Value rhs = parse(prec + 1, prec == kOr);
            lhs = combine(op_token, lhs, rhs);
        }
    }

private:
    // One level of recursion, for as long as it lasts.
    class Nesting {
    public:
        explicit Nesting(ExprParser& p) : m_p(p)
        {
            if (++m_p.m_depth > kMaxNesting)
                throw CompileError(m_p.m_src.peek().loc, "expression nested too deeply");
        }
        ~Nesting() { --m_p.m_depth; }
        Nesting(const Nesting&) = delete;
        Nesting& operator=(const Nesting&) = delete;

    private:
        ExprParser& m_p;
    };

    int precedence(const Token& t) const
    {
        if (t.kind != TokenKind::punct) return -1;
        const std::string& s = t.text;
        if (s == "|") return kOr;
        if (s == "&") return 5;
        if (s == "+" || s == "-") return 9;
        // Resource expressions have only '|', '&', '+' and '-'; the logical operators and
        // comparisons below belong to preprocessor conditions.
        if (m_mode == ExprMode::resource) return -1;
        if (s == "||") return 1;
        if (s == "&&") return 2;
        if (s == "==" || s == "!=") return 6;
        if (s == "<" || s == ">" || s == "<=" || s == ">=") return 7;
        return -1;
    }

    // Cleared bits have a meaning only in a '|' chain, so other operators refuse them instead of
    // dropping them silently.
    static void require_plain(const Token& at, const Value& v)
    {
        if (v.cleared != 0)
            throw CompileError(at.loc,
                               "NOT can only be combined with '|', not with " + at.describe());
    }

    Value combine(const Token& op, const Value& a, const Value& b) const
    {
        const std::string& s = op.text;
        if (s == "|") {
            // Left to right: b's bits are set after a's, and b's NOT clears after a's.
            return {(a.bits & ~b.cleared) | b.bits, (a.cleared & ~b.bits) | b.cleared};
        }
        require_plain(op, a);
        require_plain(op, b);
        // Arithmetic is done unsigned, where overflow wraps, while the ordering tests use the
        // signed views: 0 - 1 is 0xFFFFFFFF, and it compares as less than 0.
        uint32_t x = a.bits, y = b.bits;
        int32_t sx = static_cast<int32_t>(x), sy = static_cast<int32_t>(y);
        uint32_t r = 0;
        if (s == "&")
            r = x & y;
        else if (s == "+")
            r = x + y;
        else if (s == "-")
            r = x - y;
        else if (s == "||")
            r = (x || y) ? 1 : 0;
        else if (s == "&&")
            r = (x && y) ? 1 : 0;
        else if (s == "==")
            r = x == y;
        else if (s == "!=")
            r = x != y;
        else if (s == "<")
            r = sx < sy;
        else if (s == ">")
            r = sx > sy;
        else if (s == "<=")
            r = sx <= sy;
        else if (s == ">=")
            r = sx >= sy;
        return {r, 0};
    }

    Value operand(bool allow_not)
    {
        const Token& t = m_src.peek();
        if (m_mode == ExprMode::resource && t.is_ident("NOT")) {
            Token not_token = m_src.take();
            if (!allow_not)
                throw CompileError(not_token.loc, "NOT must stand before an operand of '|'");
            // The operand takes in every operator tighter than '|', so NOT 1 + 2 | 8 clears 3 and
            // sets 8. Passing false rejects a second NOT directly after the first.
            Value v = parse(kOr + 1, false);
            return {0, v.bits};
        }
        return unary();
    }

    Value unary()
    {
        Nesting nesting(*this);
        const Token& t = m_src.peek();
        bool logical_not = m_mode == ExprMode::preprocessor && t.is_punct("!");
        if (t.is_punct("-") || t.is_punct("~") || logical_not) {
            Token op = m_src.take();
            // The recursion applies a row of operators from the inside out, and they bind before
            // any binary operator: -1 + 2 is 1.
            Value v = unary();
            require_plain(op, v);
            if (op.text == "-") return {0u - v.bits, 0};
            if (op.text == "~") return {~v.bits, 0};
            return {v.bits == 0 ? 1u : 0u, 0};
        }
        return primary();
    }

    Value primary()
    {
        // Names pass this check so that they get their own messages below.
        if (!m_src.peek().is(TokenKind::number) && !m_src.peek().is(TokenKind::identifier) &&
            !m_src.peek().is_punct("("))
            throw CompileError(m_src.expected_loc(),
                               "expected a number, found " + m_src.peek().describe());
        Token t = m_src.take();
        if (t.is(TokenKind::number)) return {t.value, 0};
        if (t.is_punct("(")) {
            // Inside parentheses everything starts afresh, so NOT is allowed again and its cleared
            // bits are handed out with the value.
            Value v = parse(0, true);
            if (!m_src.peek().is_punct(")"))
                throw CompileError(m_src.expected_loc(),
                                   "expected ')', found " + m_src.peek().describe());
            m_src.take();
            return v;
        }
        if (t.is_ident("NOT")) throw CompileError(t.loc, "NOT must stand before an operand of '|'");
        throw CompileError(t.loc, "unknown name '" + t.text + "' in expression");
    }

    TokenSource& m_src;
    ExprMode m_mode;
    int m_depth = 0;
};

}  // namespace

// Remembers where the last token was, which expected_loc needs; a token obtained through
// take_token directly would not be recorded.
Token TokenSource::take()
{
    Token t = take_token();
    m_last = t.loc;
    m_have_last = true;
    return t;
}

Loc TokenSource::expected_loc()
{
    const Token& next = peek();
    bool elsewhere = next.is(TokenKind::end_of_file) || next.is(TokenKind::end_of_line) ||
                     next.loc.line != m_last.line || next.loc.file != m_last.file;
    return m_have_last && elsewhere ? m_last : next.loc;
}

// Reads as far as the expression goes and leaves the token after it, such as a comma, for the
// caller to check.
Value evaluate(TokenSource& src, ExprMode mode)
{
    ExprParser parser(src, mode);
    return parser.parse(0, true);
}

}  // namespace zrc

#include "script/expression_compiler.h"

#include <algorithm>
#include <array>
#include <unordered_map>

#include "files/error.h"
#include "files/jstring.h"
#include "files/sjis_case.h"
#include "files/stream_io.h"
#include "script/number_text.h"
#include "script/param_value.h"
#include "script/parser.h"
#include "script/script_messages.h"
#include "script/vocabulary.h"

namespace kavo {
namespace {

// The text is worked on as characters: a single byte below 0x100, or a lead and trail byte as one
// unit at 0x8100 and above, which never matches an ASCII class (a trail byte may be '\', '[' or '|').
using TUnits = std::vector<uint16_t>;

// Recursive parses are few and shallow for any sensible text; this bounds the stack for the rest.
constexpr int kMaxParseDepth = 32;
constexpr std::string_view kTempPrefix = "____";
constexpr std::string_view kRefPrefix = "____d_";
constexpr std::string_view kArgName = "____arg";

void AppendText(TUnits& units, std::string_view s);

TUnits ToUnits(std::string_view s) {
    TUnits units;
    units.reserve(s.size());
    AppendText(units, s);
    return units;
}

void AppendUnit(std::string& out, uint16_t u) {
    if (u > 0xFF) out += static_cast<char>(u >> 8);
    out += static_cast<char>(u & 0xFF);
}

template <typename It>
std::string ToText(It first, It last) {
    std::string out;
    for (; first != last; ++first)
        AppendUnit(out, *first);
    return out;
}

void AppendText(TUnits& units, std::string_view s) {
    for (size_t i = 0; i < s.size(); ++i) {
        const auto b = static_cast<uint8_t>(s[i]);
        if (IsLeadByte(b) && i + 1 < s.size()) {
            units.push_back(static_cast<uint16_t>(b << 8 | static_cast<uint8_t>(s[i + 1])));
            ++i;
        } else {
            units.push_back(b);
        }
    }
}

// A name pushed onto a stack that holds the text reversed.
void PushReversed(TUnits& reversed, std::string_view name) {
    for (size_t i = name.size(); i > 0; --i)
        reversed.push_back(static_cast<uint8_t>(name[i - 1]));
}

constexpr bool IsBlank(uint16_t u) {
    return u <= ' ';
}
constexpr bool IsIdentifier(uint16_t u) {
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_';
}
constexpr bool IsIn(uint16_t u, std::string_view set) {
    return u < 0x80 && set.find(static_cast<char>(u)) != set.npos;
}
constexpr std::string_view kOperatorChars = "+-*/%|&^=[](),<>";
constexpr std::string_view kTokenOperatorChars = "%&*+-/<=>^|";
constexpr bool IsOperatorChar(uint16_t u) {
    return IsIn(u, kOperatorChars);
}

[[noreturn]] void ThrowSyntax() {
    throw EKavoError(ScriptMessage(ScriptText::SyntaxError));
}

// Where the blanks before position i begin.
size_t BlanksBefore(const TUnits& text, size_t i) {
    while (i > 0 && IsBlank(text[i - 1]))
        --i;
    return i;
}

// Whether an identifier character stands before position i, blanks skipped.
bool FollowsName(const TUnits& text, size_t i) {
    const size_t j = BlanksBefore(text, i);
    return j > 0 && IsIdentifier(text[j - 1]);
}

// Every closing character after an opening one, none left open.
void CheckBalanced(const TUnits& text, uint16_t open, uint16_t close) {
    int depth = 0;
    for (const uint16_t u : text) {
        if (u == open) ++depth;
        if (u == close && --depth < 0) ThrowSyntax();
    }
    if (depth != 0) ThrowSyntax();
}

std::string Trimmed(std::string_view s) {
    return std::string(TrimControls(s));
}

bool HasOperatorChar(std::string_view s) {
    for (size_t i = 0; i < s.size(); ++i) {
        if (IsLeadByte(s[i])) {
            ++i;
            continue;
        }
        if (IsOperatorChar(static_cast<uint8_t>(s[i]))) return true;
    }
    return false;
}

// '((a))' gives 'a', '(a)+(b)' stays, '((a)+(b))' gives '(a)+(b)'.
std::string StripOuterParentheses(std::string s) {
    while (s.size() >= 2 && s.front() == '(' && s.back() == ')') {
        int depth = 1;
        for (size_t i = 1; i + 1 < s.size(); ++i) {
            if (IsLeadByte(s[i])) {
                ++i;
                continue;
            }
            if (s[i] == '(') ++depth;
            if (s[i] == ')' && --depth == 0) return s;
        }
        s = s.substr(1, s.size() - 2);
    }
    return s;
}

// Pops the text of a group from a reversed stack up to its closing ')' (which goes too); groups left
// inside it nest.
std::string PopGroup(TUnits& reversed) {
    std::string content;
    int depth = 0;
    while (!reversed.empty()) {
        const uint16_t u = reversed.back();
        reversed.pop_back();
        if (u == '(') ++depth;
        if (u == ')' && depth-- == 0) return content;
        AppendUnit(content, u);
    }
    ThrowSyntax();
}

struct TOperatorRow {
    std::string_view text;
    uint8_t code;
};
// Precedence levels, tightest first; the assignment binds loosest and is handled apart.
constexpr std::array<std::array<TOperatorRow, 6>, 8> kLevels = {{
    {{{"*", ocMul}, {"/", ocDiv}, {"%", ocMod}}},
    {{{"+", ocPlus}, {"-", ocMinus}}},
    {{{"<<", ocShiftL}, {">>", ocShiftR}}},
    {{{"==", ocEqual}, {">=", ocEBig}, {"<=", ocESmall}, {">", ocBig}, {"<", ocSmall}, {"<>", ocNEqual}}},
    {{{"++", ocComboStr}}},
    {{{"&", ocAnd}}},
    {{{"^", ocXor}}},
    {{{"|", ocOr}}},
}};

uint8_t OperatorOfLevel(std::string_view token, const std::array<TOperatorRow, 6>& level) {
    for (const TOperatorRow& row : level)
        if (!row.text.empty() && row.text == token) return row.code;
    return ocNone;
}

bool IsTwoCharOperator(uint16_t a, uint16_t b) {
    static constexpr std::string_view kPairs[] = {"==", ">=", "<=", "++", "<>", "<<", ">>"};
    for (std::string_view p : kPairs)
        if (a == static_cast<uint8_t>(p[0]) && b == static_cast<uint8_t>(p[1])) return true;
    return false;
}

int runTimeDepth = 0;
// Runs started since the outermost one: a text that evaluates itself twice at every level would
// otherwise make 2^depth runs.
int runsInTree = 0;

}  // namespace

// --- one parse of one text (the stages work on the text in place)

class TBuildKavoParser::TParse {
public:
    TParse(TBuildKavoParser& owner, int depth) : owner_(owner), depth_(depth) {
        if (depth > kMaxParseDepth) ThrowSyntax();
    }

    void Run(TUnits text) {
        TakeLiterals(text);
        TakeCalls(text);
        TakeArrayReferences(text);
        TakeGroups(text);
        ApplyOperators(Tokens(text), text);
    }

private:
    void Add(uint8_t code, std::string target, std::vector<std::string> operands) {
        TBuildOpeData& op = owner_.AddOperation();
        op.OpCode = code;
        op.TargetName = std::move(target);
        op.Operands = std::move(operands);
    }

    // "target = text" parsed on its own. A plain operand needs no parse: it is a copy.
    void ParseAssignment(const std::string& target, std::string_view text) {
        const std::string_view trimmed = TrimControls(text);
        if (!trimmed.empty() && !HasOperatorChar(trimmed) && trimmed.find('"') == std::string_view::npos) {
            Add(ocTo, target, {std::string(trimmed)});
            return;
        }
        TUnits units;
        units.reserve(target.size() + 3 + text.size());
        AppendText(units, target);
        AppendText(units, " = ");
        AppendText(units, text);
        TParse(owner_, depth_ + 1).Run(std::move(units));
    }

    // A call argument or an array index: an empty one stays empty, one with an operator goes through a
    // temporary of its own.
    std::string Operand(std::string text) {
        text = StripOuterParentheses(std::move(text));
        if (text.empty() || !HasOperatorChar(text)) return text;
        std::string name = owner_.NewTempName();
        ParseAssignment(name, text);
        return name;
    }

    // 1. String literals, first to last: \" and \\ give the second character, \n gives CR LF.
    void TakeLiterals(TUnits& text) {
        if (std::find(text.begin(), text.end(), uint16_t{'"'}) == text.end()) return;
        TUnits out;
        out.reserve(text.size());
        size_t i = 0;
        while (i < text.size()) {
            if (text[i] != '"') {
                out.push_back(text[i++]);
                continue;
            }
            std::string literal = "\"";
            size_t j = i + 1;
            bool closed = false;
            while (j < text.size()) {
                const uint16_t u = text[j];
                if (u == '\\' && j + 1 < text.size() && (text[j + 1] == '"' || text[j + 1] == '\\')) {
                    AppendUnit(literal, text[j + 1]);
                    j += 2;
                } else if (u == '\\' && j + 1 < text.size() && text[j + 1] == 'n') {
                    literal += "\r\n";
                    j += 2;
                } else if (u == '"') {
                    closed = true;
                    ++j;
                    break;
                } else {
                    AppendUnit(literal, u);
                    ++j;
                }
            }
            if (!closed) {
                out.insert(out.end(), text.begin() + static_cast<ptrdiff_t>(i), text.end());
                break;
            }
            literal += '"';
            std::string name = owner_.NewTempName();
            AppendText(out, name);
            Add(ocTo, std::move(name), {std::move(literal)});
            i = j;
        }
        text = std::move(out);
    }

    // 2. Calls, the rightmost opening parenthesis after a name first, so inner calls come before the calls
    // that hold them. The text is walked from the right; what lies right of the walk is kept reversed.
    void TakeCalls(TUnits& text) {
        CheckBalanced(text, '(', ')');

        TUnits right;
        right.reserve(text.size());
        size_t i = text.size();
        while (i > 0) {
            const uint16_t u = text[--i];
            if (u != '(' || !FollowsName(text, i)) {
                right.push_back(u);
                continue;
            }
            size_t j = BlanksBefore(text, i);
            const size_t nameEnd = j;
            while (j > 0 && IsIdentifier(text[j - 1]))
                --j;
            i = j;
            std::string name = EmitCall(ToText(text.begin() + static_cast<ptrdiff_t>(j),
                                               text.begin() + static_cast<ptrdiff_t>(nameEnd)),
                                        right);
            // A group right after the call now follows a name: it is a call of that name.
            for (;;) {
                size_t k = right.size();
                while (k > 0 && IsBlank(right[k - 1]))
                    --k;
                if (k == 0 || right[k - 1] != '(') break;
                right.resize(k - 1);
                name = EmitCall(name, right);
            }
            PushReversed(right, name);
        }
        text.assign(right.rbegin(), right.rend());
    }

    std::string EmitCall(std::string name, TUnits& right) {
        std::string target = owner_.NewTempName();
        const std::string list = PopGroup(right);
        std::vector<std::string> operands{std::move(name)};
        if (!TrimControls(list).empty()) {
            // Split at the commas outside square brackets.
            std::vector<std::string> arguments;
            std::string current;
            int brackets = 0;
            for (const uint16_t u : ToUnits(list)) {
                if (u == '[') ++brackets;
                if (u == ']' && --brackets < 0) ThrowSyntax();
                if (u == ',' && brackets == 0) {
                    arguments.push_back(Trimmed(current));
                    current.clear();
                    continue;
                }
                AppendUnit(current, u);
            }
            if (brackets != 0) ThrowSyntax();
            arguments.push_back(Trimmed(current));
            for (std::string& argument : arguments)
                operands.push_back(Operand(std::move(argument)));
        }
        Add(ocFunc, target, std::move(operands));
        return target;
    }

    // 3. Array references, the rightmost '[' first: the name before it, the indexes split at every comma.
    void TakeArrayReferences(TUnits& text) {
        CheckBalanced(text, '[', ']');

        TUnits right;
        right.reserve(text.size());
        size_t i = text.size();
        while (i > 0) {
            const uint16_t u = text[--i];
            if (u != '[') {
                right.push_back(u);
                continue;
            }
            size_t j = BlanksBefore(text, i);
            if (j > 0 && IsOperatorChar(text[j - 1])) ThrowSyntax();
            const size_t nameEnd = j;
            while (j > 0 && !IsBlank(text[j - 1]) && !IsOperatorChar(text[j - 1]))
                --j;
            i = j;
            std::string reference = owner_.NewRefName();
            std::string list;
            for (;;) {
                if (right.empty()) ThrowSyntax();
                const uint16_t v = right.back();
                right.pop_back();
                if (v == ']') break;
                AppendUnit(list, v);
            }
            if (TrimControls(list).empty()) throw EKavoError(ScriptMessage(ScriptText::BadArraySubscript));
            std::vector<std::string> operands{Trimmed(ToText(
                text.begin() + static_cast<ptrdiff_t>(j), text.begin() + static_cast<ptrdiff_t>(nameEnd)))};
            size_t start = 0;
            for (;;) {
                const size_t comma = list.find(',', start);
                operands.push_back(Operand(Trimmed(std::string_view(list).substr(start, comma - start))));
                if (comma == std::string::npos) break;
                start = comma + 1;
            }
            Add(ocDimTo, reference, std::move(operands));
            PushReversed(right, reference);
        }
        text.assign(right.rbegin(), right.rend());
    }

    // 4. Groups, the rightmost first; an opening parenthesis after a name is left alone.
    void TakeGroups(TUnits& text) {
        TUnits right;
        right.reserve(text.size());
        size_t i = text.size();
        while (i > 0) {
            const uint16_t u = text[--i];
            if (u != '(' || FollowsName(text, i)) {
                right.push_back(u);
                continue;
            }
            std::string name = owner_.NewTempName();
            ParseAssignment(name, PopGroup(right));
            PushReversed(right, name);
        }
        text.assign(right.rbegin(), right.rend());
    }

    // 5. Tokens: operands between the operator characters, and the operators (two characters where
    // they form one of the pairs).
    static std::vector<std::string> Tokens(const TUnits& text) {
        std::vector<std::string> tokens;
        size_t start = 0;
        auto operand = [&](size_t end) {
            std::string piece = Trimmed(ToText(text.begin() + static_cast<ptrdiff_t>(start),
                                               text.begin() + static_cast<ptrdiff_t>(end)));
            if (!piece.empty()) tokens.push_back(std::move(piece));
        };
        for (size_t i = 0; i < text.size(); ++i) {
            if (!IsIn(text[i], kTokenOperatorChars)) continue;
            operand(i);
            const bool pair = i + 1 < text.size() && IsTwoCharOperator(text[i], text[i + 1]);
            tokens.push_back(ToText(text.begin() + static_cast<ptrdiff_t>(i),
                                    text.begin() + static_cast<ptrdiff_t>(i + (pair ? 2 : 1))));
            i += pair ? 1 : 0;
            start = i + 1;
        }
        operand(text.size());
        return tokens;
    }

    // 6. and 7. Unary signs, then the operators level by level, each level left to right.
    void ApplyOperators(std::vector<std::string> tokens, const TUnits& text) {
        if (tokens.empty()) {
            Add(ocTo, std::string(kArgName), {Trimmed(ToText(text.begin(), text.end()))});
            return;
        }
        if (tokens.size() >= 3) {
            // From the second-to-last down to the second; what is done lies on a reversed stack.
            std::vector<std::string> done{tokens.back()};
            for (size_t r = tokens.size() - 2; r >= 1; --r) {
                const std::string& token = tokens[r];
                if ((token == "+" || token == "-") &&
                    IsIn(static_cast<uint8_t>(tokens[r - 1][0]), "=+-*/%&^|[(,<>")) {
                    if (token == "-") {
                        std::string name = owner_.NewTempName();
                        Add(ocMinus, name, {"0", done.back()});
                        done.back() = std::move(name);
                    }
                } else {
                    done.push_back(token);
                }
            }
            done.push_back(tokens.front());
            tokens.assign(std::make_move_iterator(done.rbegin()), std::make_move_iterator(done.rend()));
        }

        for (const auto& level : kLevels) {
            std::vector<std::string> out;
            out.reserve(tokens.size());
            for (size_t k = 0; k < tokens.size(); ++k) {
                const uint8_t code = OperatorOfLevel(tokens[k], level);
                if (code == ocNone) {
                    out.push_back(std::move(tokens[k]));
                    continue;
                }
                // A trailing operator is refused before a token after it is looked for.
                if (k + 1 >= tokens.size()) ThrowSyntax();
                std::string name = owner_.NewTempName();
                if (out.empty()) {
                    if (tokens[k] != "+" && tokens[k] != "-") ThrowSyntax();
                    Add(code, name, {"0", std::move(tokens[k + 1])});
                    out.push_back(std::move(name));
                } else {
                    if (IsIn(static_cast<uint8_t>(out.back()[0]), "+-*/%|&^=[(<>")) ThrowSyntax();
                    Add(code, name, {std::move(out.back()), std::move(tokens[k + 1])});
                    out.back() = std::move(name);
                }
                ++k;
            }
            tokens = std::move(out);
        }

        bool assigned = false;
        while (!tokens.empty()) {
            const auto it = std::find(tokens.begin(), tokens.end(), "=");
            if (it == tokens.end()) {
                if (assigned || tokens.size() > 1) ThrowSyntax();
                Add(ocTo, std::string(kArgName), {std::move(tokens.front())});
                return;
            }
            const auto i = static_cast<size_t>(it - tokens.begin());
            if (i == 0 || i + 1 >= tokens.size()) ThrowSyntax();
            Add(ocTo, std::move(tokens[i - 1]), {std::move(tokens[i + 1])});
            tokens.erase(tokens.begin() + static_cast<ptrdiff_t>(i - 1),
                         tokens.begin() + static_cast<ptrdiff_t>(i + 2));
            assigned = true;
        }
    }

    TBuildKavoParser& owner_;
    int depth_;
};

// --- TBuildKavoParser

TBuildOpeData& TBuildKavoParser::AddOperation() {
    return operations_.emplace_back();
}

void TBuildKavoParser::Clear() {
    operations_.clear();
    tempCounter_ = 0;
}

std::string TBuildKavoParser::NewTempName() {
    return std::string(kTempPrefix) + IntToText(tempCounter_++);
}
std::string TBuildKavoParser::NewRefName() {
    return std::string(kRefPrefix) + IntToText(tempCounter_++);
}

void TBuildKavoParser::Compile(std::string_view text) {
    // About one operation for every two characters at most in practice; growing a long list would copy it.
    operations_.reserve(operations_.size() + text.size() / 2 + 4);
    TParse(*this, 0).Run(ToUnits(text));
    RemoveCopies();
}

// An ocTo between two plain temporaries goes; later operations use its source instead of its target.
void TBuildKavoParser::RemoveCopies() {
    auto plainTemp = [](const std::string& name) {
        return name.starts_with(kTempPrefix) && !name.starts_with(kRefPrefix) && name != kArgName;
    };
    std::unordered_map<std::string, std::string> renamed;
    auto resolve = [&renamed](std::string& name) {
        for (auto it = renamed.find(name); it != renamed.end(); it = renamed.find(name))
            name = it->second;
    };
    size_t kept = 0;
    for (TBuildOpeData& op : operations_) {
        if (!renamed.empty()) {
            resolve(op.TargetName);
            for (std::string& operand : op.Operands)
                resolve(operand);
        }
        if (op.OpCode == ocTo && !op.Operands.empty() && plainTemp(op.TargetName) &&
            plainTemp(op.Operands[0])) {
            if (op.TargetName != op.Operands[0]) renamed[op.TargetName] = op.Operands[0];
            continue;
        }
        if (&operations_[kept] != &op) operations_[kept] = std::move(op);
        ++kept;
    }
    operations_.resize(kept);
}

void TBuildKavoParser::SaveToStream(TStream& stream) const {
    WriteStreamInt(stream, static_cast<int32_t>(operations_.size()));
    for (const TBuildOpeData& op : operations_) {
        WriteStreamByte(stream, op.OpCode);
        WriteStreamString(stream, op.TargetName);
        size_t first = 0;
        if (op.OpCode == ocFunc) {
            // The name is never an operand of its own: it becomes the function index.
            const std::string name = op.Operands.empty() ? std::string() : op.Operands[0];
            int index = 0;
            if (!IndexOfSysFunc(name, index))
                throw EKavoError(ScriptMessage(ScriptText::UnknownFunction, name));
            const auto arguments = static_cast<int>(op.Operands.size()) - 1;
            const SysFuncArity arity = SysFuncArguments(index);
            if ((arity.fewest >= 0 && arguments < arity.fewest) ||
                (arity.most >= 0 && arguments > arity.most))
                throw EKavoError(name + ScriptMessage(ScriptText::BadArgumentCount));
            WriteStreamInt(stream, arguments);
            WriteStreamByte(stream, static_cast<uint8_t>(index));
            first = 1;
        } else {
            WriteStreamInt(stream, static_cast<int32_t>(op.Operands.size()));
        }
        for (size_t i = first; i < op.Operands.size(); ++i) {
            const std::string& text = op.Operands[i];
            int32_t n = 0;
            Extended x = 0;
            if (TryTextToInt(text, n)) {
                WriteStreamByte(stream, PT_INT);
                WriteStreamInt(stream, n);
            } else if (TryTextToReal(text, x)) {
                WriteStreamByte(stream, PT_FLOAT);
                WriteStreamExtended(stream, x);
            } else if (text == "TRUE" || text == "FALSE") {
                WriteStreamByte(stream, PT_BOOL);
                WriteStreamByte(stream, text == "TRUE" ? 1 : 0);
            } else if (text.size() > 1 && text.front() == '"' && text.back() == '"') {
                WriteStreamByte(stream, PT_STR);
                WriteStreamString(stream, std::string_view(text).substr(1, text.size() - 2));
            } else {
                WriteStreamByte(stream, PT_NONE);
                WriteStreamString(stream, text);
            }
        }
    }
}

// --- entry points

void CompileExpressionText(std::string_view text, TStream& stream) {
    TBuildKavoParser compiler;
    compiler.Compile(text);
    compiler.SaveToStream(stream);
}

bool CompileExpression(std::string_view text, TKavoParser& parser) {
    try {
        TMemoryStream compiled;
        CompileExpressionText(text, compiled);
        compiled.SetPosition(0);
        parser.LoadFromStream(compiled);
        return true;
    } catch (const EKavoError&) {
        parser.Clear();
        return false;
    }
}

bool RunExpressionString(std::string_view text) {
    const std::string_view trimmed = TrimControls(text);
    if (trimmed.empty()) return false;
    TKavoParser parser;
    if (!CompileExpression(trimmed, parser)) return false;
    try {
        TRunTimeEvaluation nested;
        parser.Execute();
    } catch (const EKavoError&) {
        // as any failure while running: the expression ends
    }
    return true;
}

TRunTimeEvaluation::TRunTimeEvaluation() {
    if (runTimeDepth == 0) runsInTree = 0;
    if (runTimeDepth >= kMaxDepth || runsInTree >= kMaxRuns)
        throw EKavoError(ScriptMessage(ScriptText::NestingTooDeep));
    ++runTimeDepth;
    ++runsInTree;
}

TRunTimeEvaluation::~TRunTimeEvaluation() {
    --runTimeDepth;
}

}  // namespace kavo

#pragma once
// The run-time expression compiler: expression text rewritten into the flat list of three-address
// operations that compiled expressions store, each computing one value into a named target. String
// literals, calls, array references and groups become temporaries ("____0", references "____d_1"), and
// the operators are applied by precedence over what is left. Used where the player meets expression text
// while running: a called page's result stored into an element, Calc, and the variables of rich text.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "files/stream.h"

namespace kavo {

class TKavoParser;

// One operation at compile time; for ocFunc the first operand is the function's name.
struct TBuildOpeData {
    uint8_t OpCode = 0;
    std::string TargetName;
    std::vector<std::string> Operands;
};

class TBuildKavoParser {
public:
    // Parses text into the operation list and removes copies between temporaries. Raises EKavoError
    // ("構文エラー", "配列の添え字が不正です") on a syntax error; the list is then incomplete.
    void Compile(std::string_view text);
    // Writes the stored form, typing each operand text as a literal, a function or a variable name.
    // Raises on a function name that is not in the table or a wrong argument count.
    void SaveToStream(TStream& stream) const;

    TBuildOpeData& AddOperation();
    int OperationCount() const { return static_cast<int>(operations_.size()); }
    const TBuildOpeData& GetOperation(int i) const { return operations_.at(static_cast<size_t>(i)); }
    void Clear();

private:
    class TParse;

    std::string NewTempName();
    std::string NewRefName();
    void RemoveCopies();

    std::vector<TBuildOpeData> operations_;
    int32_t tempCounter_ = 0;
};

// Compile and SaveToStream of text; raises as they do.
void CompileExpressionText(std::string_view text, TStream& stream);
// Compiles text and loads the result into parser; false (parser emptied) when the text does not compile.
bool CompileExpression(std::string_view text, TKavoParser& parser);
// Trims text, compiles it and runs it against the player's store; false for an empty text or one that
// does not compile. Errors while running end the expression silently and still give true.
bool RunExpressionString(std::string_view text);

// Held while a compiled text runs (Calc, a variable of rich text, a stored page result), so that a text
// that evaluates itself ends instead of recursing without end: past kMaxDepth nested runs, or kMaxRuns
// runs within one outermost run, the constructor raises "式の入れ子が深すぎます".
class TRunTimeEvaluation {
public:
    static constexpr int kMaxDepth = 32;
    static constexpr int kMaxRuns = 1000;
    TRunTimeEvaluation();
    ~TRunTimeEvaluation();
    TRunTimeEvaluation(const TRunTimeEvaluation&) = delete;
    TRunTimeEvaluation& operator=(const TRunTimeEvaluation&) = delete;
};

}  // namespace kavo

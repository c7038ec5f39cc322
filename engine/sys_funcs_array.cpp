// The array and variable functions, and Calc. Element indexes count from 0 over the flat list.
#include <algorithm>
#include <string>
#include <vector>

#include "engine/sys_func_man.h"
#include "files/error.h"
#include "files/jstring.h"
#include "files/sjis_case.h"
#include "script/expression_compiler.h"
#include "script/number_text.h"
#include "script/param_store.h"
#include "script/parser.h"
#include "script/script_messages.h"

namespace kavo {
namespace {

constexpr std::string_view kLineBreak = "\r\n";

// dst[i] := src[j], read and written as type's elements.
void CopyElement(TCustomParam& dst, int32_t i, const TCustomParam& src, int32_t j, uint8_t type) {
    switch (type) {
        case PT_INT:
            dst.SetIntAt(i, src.GetIntAt(j));
            break;
        case PT_FLOAT:
            dst.SetFloatAt(i, src.GetFloatAt(j));
            break;
        case PT_BOOL:
            dst.SetBoolAt(i, src.GetBoolAt(j));
            break;
        default:
            dst.SetStrAt(i, src.GetStrAt(j));
            break;
    }
}

// The element type a destination is written in; text for a reference to nothing, whose writes are lost.
uint8_t ElementType(const TCustomParam& value) {
    const uint8_t type = value.GetValueType();
    return type >= PT_INT && type <= PT_STR ? type : uint8_t{PT_STR};
}

// The elements of src as type's elements, taken before the destination is written: the source may be
// the destination itself.
std::unique_ptr<TCustomParam> ElementsOf(const TCustomParam& src, uint8_t type) {
    auto copy = CreateValue(type);
    const int32_t count = src.GetCount();
    copy->SetCount(count);
    for (int32_t j = 0; j < count; ++j)
        CopyElement(*copy, j, src, j, type);
    return copy;
}

// One dimension of count elements; a count beyond the value limit is the size error.
void SetLength(TCustomParam& value, int64_t count) {
    // Callers add two 32-bit lengths in 64 bits, so the sum has to be judged before the narrowing
    // cast below.
    if (count > kMaxParamElements)
        throw EKavoError(ScriptMessage(ScriptText::BadDims, std::to_string(count)));
    const int32_t size = static_cast<int32_t>(count);
    value.SetDims(std::span<const int32_t>(&size, 1));
}

// Without a second argument the answer is the total element count. With one, dimensions are
// numbered from the last: for two dimensions, argument 0 selects dimension 1, argument 1 selects
// dimension 0, and argument 2 gives -1 and so answers 1. Subtracting in 64 bits keeps a very
// negative argument from overflowing.
void GetArraySize(const TSysFuncCall& call) {
    const TParamVar& a = call.Variable(0);
    if (!call.Has(1)) return call.SetInt(a.GetCount());
    const int32_t dims = a.GetDimCount();
    const int64_t dim = int64_t{dims} - 1 - call.Int(1);
    call.SetInt(dim >= 0 && dim < dims ? a.GetDimSize(static_cast<int32_t>(dim)) : 1);
}

void SetArray(const TSysFuncCall& call) {
    TParamVar& a = call.Variable(0);
    // All sizes are read before the variable is reshaped, so an argument that refers to the
    // variable itself still yields its old value.
    std::vector<int32_t> sizes;
    for (int i = 1; i < call.Count(); ++i)
        sizes.push_back(call.Int(i));
    a.SetDims(sizes);
}

void FillMem(const TSysFuncCall& call) {
    TParamVar& a = call.Variable(0);
    // The variable's own type decides how the fill value is read, so a value of another type is
    // converted once, before the fill.
    switch (a.GetValueType()) {
        case PT_INT:
            a.FillInt(call.Int(1));
            break;
        case PT_FLOAT:
            a.FillFloat(call.Real(1));
            break;
        case PT_BOOL:
            a.FillBool(call.Flag(1));
            break;
        default:
            a.FillStr(call.Str(1));
            break;
    }
}

void CopyMem(const TSysFuncCall& call) {
    TParamVar& dst = call.Variable(0);
    const TParamVar& src = call.Variable(1);
    // Variable raises for a reference without a target, which is why Target() is dereferenced
    // untested. The value is passed on as it is, while CopyArray converts it first.
    dst.CopyFrom(src.Target()->Value());
}

void ArrayToString(const TSysFuncCall& call) {
    const TCustomParam& a = call.Operand(0);
    const std::string separator = call.Has(1) ? call.Str(1) : std::string(kLineBreak);
    std::string joined;
    const int32_t count = a.GetCount();
    for (int32_t i = 0; i < count; ++i) {
        const std::string element = a.GetStrAt(i);
        // The length is checked before each append, so the joined text never outgrows the limit.
        // For "ab" and "c" joined by a two-byte separator, the second pass adds 1 + 2 bytes to 2
        // and checks 5.
        const size_t more = element.size() + (i > 0 ? separator.size() : 0);
        CheckTextLength(static_cast<int64_t>(joined.size() + more));
        if (i > 0) joined += separator;
        joined += element;
    }
    call.SetStr(joined);
}

// Lines split at CR, LF or CR LF; a final line break adds no empty line.
std::vector<std::string> SplitLines(std::string_view s) {
    // "a", CR LF, CR LF, "b" gives "a", an empty line and "b": each CR LF is skipped as one break.
    // After a final break start equals the size, so the loop ends without another line.
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < s.size()) {
        const size_t end = s.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            lines.emplace_back(s.substr(start));
            break;
        }
        lines.emplace_back(s.substr(start, end - start));
        start = end + (s[end] == '\r' && end + 1 < s.size() && s[end + 1] == '\n' ? 2 : 1);
    }
    return lines;
}

void StringToArray(const TSysFuncCall& call) {
    std::string s = call.Str(0);
    TCustomParam& a = call.Operand(1);
    const std::string separator = call.Has(2) ? call.Str(2) : std::string(kLineBreak);
    std::vector<std::string> lines;
    // An explicit CR LF separator takes this path too, and so also splits at a lone CR or LF.
    if (separator == kLineBreak) {
        lines = SplitLines(s);
    } else {
        while (!s.empty())
            lines.push_back(CutToken(s, separator));
    }
    // Only an empty source text gets here; the destination becomes a single value set from empty
    // text, not an array without elements.
    if (lines.empty()) {
        a.MakeScalar();
        a.SetAsStr({});
        return;
    }
    SetLength(a, static_cast<int64_t>(lines.size()));
    for (size_t i = 0; i < lines.size(); ++i)
        a.SetStrAt(static_cast<int32_t>(i), lines[i]);
}

void IndexOfStr(const TSysFuncCall& call) {
    // Unless arguments 2 and 3 say otherwise, the search is case-sensitive and not partial.
    const bool caseSensitive = !call.Has(2) || call.Flag(2);
    const bool partial = call.Has(3) && call.Flag(3);
    call.SetInt(call.Operand(0).IndexOfStr(call.Str(1), caseSensitive, partial));
}

void SortStr(const TSysFuncCall& call) {
    TCustomParam& a = call.Operand(0);
    // Sorting works on text copies whatever the element type, so the numbers 9 and 10 end up as
    // 10, 9. Writing back by flat index leaves the dimensions alone. Elements that compare equal
    // may change places, as std::sort is not stable.
    std::vector<std::string> texts(static_cast<size_t>(std::max(a.GetCount(), 0)));
    for (size_t i = 0; i < texts.size(); ++i)
        texts[i] = a.GetStrAt(static_cast<int32_t>(i));
    std::sort(texts.begin(), texts.end(),
              [](const std::string& x, const std::string& y) { return CompareTextCp932(x, y) < 0; });
    for (size_t i = 0; i < texts.size(); ++i)
        a.SetStrAt(static_cast<int32_t>(i), texts[i]);
}

void VarExists(const TSysFuncCall& call) {
    call.SetFlag(ParamMan != nullptr && ParamMan->FindVariable(call.Str(0)) != nullptr);
}

void AddArray(const TSysFuncCall& call) {
    TCustomParam& dst = call.Operand(0);
    const TCustomParam& src = call.Operand(1);
    const int32_t p = dst.GetCount();
    if (dst.GetDimCount() > 1 || src.GetDimCount() > 1) return call.SetInt(p);
    const uint8_t type = ElementType(dst);
    // Taken before dst grows, so adding an array to itself appends its old elements once: 3
    // elements become 6. With several dimensions on either side nothing is changed and the old
    // count is the answer.
    const auto added = ElementsOf(src, type);
    const int32_t q = added->GetCount();
    SetLength(dst, int64_t{p} + q);
    for (int32_t j = 0; j < q; ++j)
        CopyElement(dst, p + j, *added, j, type);
    call.SetInt(p + q);
}

void InsertArray(const TSysFuncCall& call) {
    TCustomParam& dst = call.Operand(0);
    const TCustomParam& src = call.Operand(2);
    const int32_t p = dst.GetCount();
    if (dst.GetDimCount() > 1 || src.GetDimCount() > 1) return call.SetInt(p);
    // An index outside the list moves to the nearer end: with 3 elements, -1 inserts at the front
    // and 9 appends.
    const int32_t index = std::clamp(call.Int(1), 0, p);
    const uint8_t type = ElementType(dst);
    const auto inserted = ElementsOf(src, type);
    const int32_t q = inserted->GetCount();
    SetLength(dst, int64_t{p} + q);
    // The tail moves from its last element down, since going upward could overwrite elements not
    // yet moved. With p = 4, index = 1 and q = 2, elements 3, 2 and 1 go to 5, 4 and 3, and slots
    // 1 and 2 are then filled.
    for (int32_t i = p - 1; i >= index; --i)
        CopyElement(dst, i + q, dst, i, type);
    for (int32_t j = 0; j < q; ++j)
        CopyElement(dst, index + j, *inserted, j, type);
    call.SetInt(p + q);
}

void DeleteArray(const TSysFuncCall& call) {
    TCustomParam& a = call.Operand(0);
    const int32_t n = a.GetCount();
    if (a.GetDimCount() > 1) return call.SetInt(n);
    // The count is cut to what follows the index. With n = 5, index 3 and count 10, count becomes
    // 2, nothing moves and 3 elements stay. With index 1 and count 2, slots 1 and 2 take elements
    // 3 and 4.
    const int32_t index = std::clamp(call.Int(1), 0, std::max(n - 1, 0));
    const int64_t count = std::min<int64_t>(call.Int(2), int64_t{n} - index);
    const uint8_t type = ElementType(a);
    // A negative count reads before or writes past the elements, which the element access refuses.
    for (int64_t i = index; i < n - count; ++i)
        CopyElement(a, static_cast<int32_t>(i), a,
                    static_cast<int32_t>(std::clamp<int64_t>(i + count, INT32_MIN, INT32_MAX)), type);
    // Shortening has to wait for the moves, which still read the elements at the end.
    SetLength(a, n - count);
    call.SetInt(static_cast<int32_t>(n - count));
}

void CopyArray(const TSysFuncCall& call) {
    TCustomParam& dst = call.Operand(0);
    const TCustomParam& src = call.Operand(1);
    // Through a copy of the source in the destination's type, so that copying a value onto itself or
    // onto an element of itself reads nothing already written.
    auto copy = CreateValue(ElementType(dst));
    AssignConverted(*copy, src);
    AssignConverted(dst, *copy);
    call.SetFlag(true);
}

void AssignTemp(const TSysFuncCall& call) {
    const std::string name = call.Str(0);
    // An empty or unknown name, or a missing variable store, answers false and leaves the current
    // temporary name in place.
    const TParamCollectionItem* item =
        name.empty() || ParamMan == nullptr ? nullptr : ParamMan->FindVariable(name);
    // "@Temp" standing for itself would send every use of it round in a circle.
    if (item == nullptr || (item->IsSystem() && item->Index() == SV_Temp)) return call.SetFlag(false);
    ParamMan->SetTempVarName(name);
    call.SetFlag(true);
}

void GetVarType(const TSysFuncCall& call) {
    call.SetInt(call.Operand(0).GetValueType());
}

void Calc(const TSysFuncCall& call) {
    const std::string text = call.Str(0);
    const std::string_view trimmed = TrimControls(text);
    if (trimmed.empty()) return;
    TKavoParser parser;
    // Blank text and text that does not compile return without writing the target, so no result is
    // set.
    if (!CompileExpression(trimmed, parser)) return;
    if (ParamMan == nullptr) throw EKavoError(ScriptMessage(ScriptText::InternalError));
    {
        // The text runs against the same variable store and executor as the script, so it can
        // change the script's variables and call system functions, Calc included. The guard covers
        // only this block and is gone before the result is set.
        TRunTimeEvaluation nested;
        try {
            parser.Execute(*ParamMan, &call.Executor());
        } catch (const EKavoError&) {
            // only the evaluated text ends
        }
    }
    // Reached even when the evaluation was cut short by an EKavoError, so true tells only that the
    // text compiled and was started.
    call.SetFlag(true);
}

}  // namespace

// A function without a row here makes ExecuteSysFunc raise its unavailable error, so each new body
// in this family needs its own line.
void AddArrayFunctions(TSysFuncTable& table) {
    table.Set(SysFunc::GetArraySize, GetArraySize);
    table.Set(SysFunc::SetArray, SetArray);
    table.Set(SysFunc::FillMem, FillMem);
    table.Set(SysFunc::CopyMem, CopyMem);
    table.Set(SysFunc::ArrayToString, ArrayToString);
    table.Set(SysFunc::StringToArray, StringToArray);
    table.Set(SysFunc::IndexOfStr, IndexOfStr);
    table.Set(SysFunc::SortStr, SortStr);
    table.Set(SysFunc::VarExists, VarExists);
    table.Set(SysFunc::AddArray, AddArray);
    table.Set(SysFunc::InsertArray, InsertArray);
    table.Set(SysFunc::DeleteArray, DeleteArray);
    table.Set(SysFunc::CopyArray, CopyArray);
    table.Set(SysFunc::AssignTemp, AssignTemp);
    table.Set(SysFunc::GetVarType, GetVarType);
    table.Set(SysFunc::Calc, Calc);
}

}  // namespace kavo

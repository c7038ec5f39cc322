#pragma once
// Script values: one element type (integer, real, flag or text) over an array of elements described by
// a list of dimension sizes, row-major. Every value converts on reading and writing, so callers use any
// value as an integer, a real, a flag or a text without looking at its class.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "files/stream_io.h"
#include "script/vocabulary.h"

namespace kavo {

class TParamCollection;
class TParamCollectionItem;

// The most elements one value may hold; larger sizes are refused like a size below 1.
inline constexpr int64_t kMaxParamElements = int64_t{1} << 26;

// The longest text a script may build; every operation that makes a text longer than its inputs (joining,
// repeating, replacing, inserting, padding) checks it first.
inline constexpr int64_t kMaxTextLength = int64_t{1} << 24;
// Raises "文字列が長すぎます" for a length beyond kMaxTextLength (or below 0, an overflow of the caller).
void CheckTextLength(int64_t length);

// The class of a value, known without a cast.
enum class ParamClass : uint8_t { Other = 0, Int = PT_INT, Float = PT_FLOAT, Flag = PT_BOOL, Str = PT_STR, Reference, System };

class TCustomParam {
public:
    TCustomParam() = default;
    virtual ~TCustomParam() = default;
    TCustomParam(const TCustomParam&) = delete;
    TCustomParam& operator=(const TCustomParam&) = delete;

    virtual int32_t GetCount() const { return 1; }
    virtual void SetCount(int32_t) {}
    virtual uint8_t GetValueType() const { return PT_INT; }

    // The first element.
    virtual bool GetAsBool() const { return false; }
    virtual Extended GetAsFloat() const { return 0; }
    virtual int32_t GetAsInt() const { return 0; }
    virtual std::string GetAsStr() const { return {}; }
    // Drop the dimension list (keeping the first element), then set the first element.
    virtual void SetAsBool(bool) {}
    virtual void SetAsFloat(Extended) {}
    virtual void SetAsInt(int32_t) {}
    virtual void SetAsStr(std::string_view) {}

    // Element i of the flat list; the element classes refuse an index outside 0 .. count - 1.
    virtual int32_t GetIntAt(int32_t) const { return 0; }
    virtual void SetIntAt(int32_t, int32_t) {}
    virtual Extended GetFloatAt(int32_t) const { return 0; }
    virtual void SetFloatAt(int32_t, Extended) {}
    virtual bool GetBoolAt(int32_t) const { return false; }
    virtual void SetBoolAt(int32_t, bool) {}
    virtual std::string GetStrAt(int32_t) const { return {}; }
    virtual void SetStrAt(int32_t, std::string_view) {}

    // 1 and a size of 1 for every dimension when there is no dimension list.
    virtual int32_t GetDimCount() const;
    virtual int32_t GetDimSize(int32_t i) const;
    // Copies the other's dimension list (and, in the element classes, its elements).
    virtual void Assign(const TCustomParam& other);
    // Refuses a size below 1 (or a product beyond kMaxParamElements) with all sizes in the message;
    // otherwise records the sizes and sets the count to their product.
    virtual void SetDims(std::span<const int32_t> sizes);

    // Each element class answers only its own fill.
    virtual void FillInt(int32_t) {}
    virtual void FillFloat(Extended) {}
    virtual void FillBool(bool) {}
    virtual void FillStr(std::string_view) {}

    // The element classes refuse another class; then count, dimension sizes and elements are copied.
    virtual void CopyFrom(const TCustomParam& other);
    virtual void MakeScalar() {}
    // Index of the first element that equals text (or contains it, partial), -1 when none.
    virtual int32_t IndexOfStr(std::string_view text, bool caseSensitive, bool partial) const;

    const std::vector<int32_t>& Dims() const { return dims_; }
    ParamClass Class() const { return class_; }

protected:
    explicit TCustomParam(ParamClass valueClass) : class_(valueClass) {}
    // Copies the dimension sizes as GetDimSize reports them (a plain value gives the one size 1).
    void CopyDimsFrom(const TCustomParam& other);

    std::vector<int32_t> dims_;

private:
    ParamClass class_ = ParamClass::Other;
};

// The element classes: TParamInt, TParamFloat, TParamFlag, TParamStr.
template <typename T, ValueType Code>
class TParamElements : public TCustomParam {
public:
    TParamElements() : TCustomParam(static_cast<ParamClass>(Code)), items_(1) {}

    int32_t GetCount() const override { return static_cast<int32_t>(items_.size()); }
    void SetCount(int32_t n) override;
    uint8_t GetValueType() const override { return Code; }

    bool GetAsBool() const override;
    Extended GetAsFloat() const override;
    int32_t GetAsInt() const override;
    std::string GetAsStr() const override;
    void SetAsBool(bool b) override;
    void SetAsFloat(Extended x) override;
    void SetAsInt(int32_t n) override;
    void SetAsStr(std::string_view s) override;

    int32_t GetIntAt(int32_t i) const override;
    void SetIntAt(int32_t i, int32_t n) override;
    Extended GetFloatAt(int32_t i) const override;
    void SetFloatAt(int32_t i, Extended x) override;
    bool GetBoolAt(int32_t i) const override;
    void SetBoolAt(int32_t i, bool b) override;
    std::string GetStrAt(int32_t i) const override;
    void SetStrAt(int32_t i, std::string_view s) override;

    void Assign(const TCustomParam& other) override;
    void FillInt(int32_t n) override;
    void FillFloat(Extended x) override;
    void FillBool(bool b) override;
    void FillStr(std::string_view s) override;
    void CopyFrom(const TCustomParam& other) override;
    void MakeScalar() override;

    const std::vector<T>& Items() const { return items_; }

protected:
    const T& At(int32_t i) const;
    T& At(int32_t i);
    T& First();
    const T& First() const;

    std::vector<T> items_;
};

class TParamInt final : public TParamElements<int32_t, PT_INT> {};
class TParamFloat final : public TParamElements<Extended, PT_FLOAT> {};
// Elements are the bytes 0 (false) and 1 (true).
class TParamFlag final : public TParamElements<uint8_t, PT_BOOL> {};
class TParamStr final : public TParamElements<std::string, PT_STR> {
public:
    int32_t IndexOfStr(std::string_view text, bool caseSensitive, bool partial) const override;
};

// A reference to one element of a named variable. The expression evaluator binds it before an
// operation and unbinds it after; unbound, it reads as nothing and ignores writes.
class TParamVar final : public TCustomParam {
public:
    explicit TParamVar(std::string_view name = {}) : TCustomParam(ParamClass::Reference) { SetVarName(name); }

    const std::string& VarName() const { return name_; }
    void SetVarName(std::string_view name);
    // The bucket of VarName in the variable store, computed once.
    uint8_t Bucket() const { return bucket_; }

    TParamCollectionItem* Target() const { return target_; }
    int32_t Index() const { return index_; }
    void SetIndex(int32_t index) { index_ = index; }
    // Target := the variable named VarName in the store; raises when there is none.
    void Resolve(const TParamCollection& store);
    // Target := item; a reference to a reference takes that reference's index, so both reach the
    // same element.
    void Bind(TParamCollectionItem& item);
    void Unbind() { target_ = nullptr; }

    int32_t GetCount() const override;
    void SetCount(int32_t n) override;
    uint8_t GetValueType() const override;
    bool GetAsBool() const override;
    Extended GetAsFloat() const override;
    int32_t GetAsInt() const override;
    std::string GetAsStr() const override;
    void SetAsBool(bool b) override;
    void SetAsFloat(Extended x) override;
    void SetAsInt(int32_t n) override;
    void SetAsStr(std::string_view s) override;
    int32_t GetIntAt(int32_t i) const override;
    void SetIntAt(int32_t i, int32_t n) override;
    Extended GetFloatAt(int32_t i) const override;
    void SetFloatAt(int32_t i, Extended x) override;
    bool GetBoolAt(int32_t i) const override;
    void SetBoolAt(int32_t i, bool b) override;
    std::string GetStrAt(int32_t i) const override;
    void SetStrAt(int32_t i, std::string_view s) override;
    int32_t GetDimCount() const override;
    int32_t GetDimSize(int32_t i) const override;
    void SetDims(std::span<const int32_t> sizes) override;
    void FillInt(int32_t n) override;
    void FillFloat(Extended x) override;
    void FillBool(bool b) override;
    void FillStr(std::string_view s) override;
    void CopyFrom(const TCustomParam& other) override;
    void MakeScalar() override;
    int32_t IndexOfStr(std::string_view text, bool caseSensitive, bool partial) const override;

private:
    TCustomParam* Referred() const;

    std::string name_;
    uint8_t bucket_ = 0;
    TParamCollectionItem* target_ = nullptr;
    int32_t index_ = 0;
};

inline TParamVar* AsReference(TCustomParam& value) {
    return value.Class() == ParamClass::Reference ? static_cast<TParamVar*>(&value) : nullptr;
}
inline const TParamVar* AsReference(const TCustomParam& value) {
    return value.Class() == ParamClass::Reference ? static_cast<const TParamVar*>(&value) : nullptr;
}

// A new value of the class the code's low seven bits select (0 reference, 1 integer, 2 real, 3 flag,
// 4 text); nullptr for any other code.
std::unique_ptr<TCustomParam> CreateValue(uint8_t typeCode);

// dest takes src's dimension sizes and every element of src, converted to dest's type.
void AssignConverted(TCustomParam& dest, const TCustomParam& src);

// dest's first element := src's first element read as dest's type (integer, real, flag or text); a
// reference without a type takes nothing.
void SetScalarConverted(TCustomParam& dest, const TCustomParam& src);
// The same through the setter of a type given by the caller; a type other than 1 ... 4 sets nothing.
void SetScalarAs(TCustomParam& dest, uint8_t type, const TCustomParam& src);

// The search of IndexOfStr over any value's elements as text.
int32_t IndexOfStrIn(const TCustomParam& value, std::string_view text, bool caseSensitive, bool partial);

}  // namespace kavo

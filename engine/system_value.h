#pragma once
// The two shapes of a system variable's value. TSystemValue has a value type of its own and reaches the
// player's state only through the accessor of that type; every other reading and writing converts to it
// first, by the table the script relies on (a text variable read as a number takes the integer reading
// of its text, a number written as text into an integer variable that does not read as one changes
// nothing). TSystemAlias stands for another value, looked up again at every operation.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "script/param_system.h"

namespace kavo {

class TSystemValue : public TParamSystem {
public:
    TSystemValue(uint8_t index, TParamCollection& store, uint8_t type)
        : TParamSystem(index, store), type_(type) {}

    uint8_t GetValueType() const override { return type_; }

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

    // One size per dimension: the count along the first, 1 along the others.
    int32_t GetDimSize(int32_t i) const override { return i == 0 ? GetCount() : 1; }

protected:
    // The accessors of the variable's own type; only these reach the state. A variable that is read
    // only leaves the setter as it is.
    virtual int32_t OwnInt() const { return 0; }
    virtual Extended OwnFloat() const { return 0; }
    virtual bool OwnBool() const { return false; }
    virtual std::string OwnStr() const { return {}; }
    virtual void SetOwnInt(int32_t) {}
    virtual void SetOwnFloat(Extended) {}
    virtual void SetOwnBool(bool) {}
    virtual void SetOwnStr(std::string_view) {}
    // Element i of the own type: the whole value unless the variable is a list.
    virtual bool OwnBoolAt(int32_t) const { return OwnBool(); }
    virtual std::string OwnStrAt(int32_t) const { return OwnStr(); }

private:
    uint8_t type_;
};

// @Result and @Temp: every operation goes to the value the alias finds at that moment; without one,
// reads give nothing and writes are lost. A value reached again while the alias is already passing an
// operation on (an alias of a reference back to the alias) counts as none, so no chain of names
// recurses.
class TSystemAlias : public TParamSystem {
public:
    using TParamSystem::TParamSystem;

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
    void Assign(const TCustomParam& other) override;
    void SetDims(std::span<const int32_t> sizes) override;
    void FillInt(int32_t n) override;
    void FillFloat(Extended x) override;
    void FillBool(bool b) override;
    void FillStr(std::string_view s) override;
    void CopyFrom(const TCustomParam& other) override;
    void MakeScalar() override;

protected:
    // The value stood for now, or nullptr.
    virtual TCustomParam* FindTarget() const = 0;

private:
    class TPass;
    mutable bool passing_ = false;
};

}  // namespace kavo

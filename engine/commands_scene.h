#pragma once
// The records of the scene commands. Their behaviour comes with the scene; until then they are read and
// stored, and a step only moves past them.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/command.h"

namespace kavo {

class TComFlip final : public TCommand {
public:
    using TCommand::TCommand;
    void LoadFromStream(TStream& stream) override;

    TKavoParser transitionType, duration, reverse, moveMode;
    std::vector<std::unique_ptr<TKavoParser>> names;
    TKavoParser freeAfter, param0, param1, maskFile, blocksEvents;
};

class TComGetProp final : public TCommand {
public:
    using TCommand::TCommand;
    void LoadFromStream(TStream& stream) override;

    TKavoParser component, propertyId;
    std::string variable;
};

class TComSetProp final : public TCommand {
public:
    using TCommand::TCommand;
    void LoadFromStream(TStream& stream) override;

    TKavoParser component, propertyId, value;
};

// A command whose record is one expression naming a component or a message box.
class TComOneExpression : public TCommand {
public:
    using TCommand::TCommand;
    void LoadFromStream(TStream& stream) override;

    TKavoParser component;
};

class TComObjDel final : public TComOneExpression {
public:
    using TComOneExpression::TComOneExpression;
};

class TComPropMotion final : public TCommand {
public:
    using TCommand::TCommand;
    void LoadFromStream(TStream& stream) override;

    TKavoParser name, target, propertyId, targetValue, duration, motionType, paused;
};

}  // namespace kavo

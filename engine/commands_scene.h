#pragma once
// The scene commands: the flip between the two screens through a transition, properties by id,
// deletion, property motion and cabinets, all acting on the main scene.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/command.h"

namespace kavo {

// The screen flip: optionally a snapshot of the active screen hides the components moved to the other
// screen, a transition runs from one screen to the other over the duration, and the last step makes the
// other screen the active one.
class TComFlip final : public TCommand {
public:
    // Entered, first execution done, running, no transition.
    enum Phase : int32_t { kEntered, kFirstDone, kRunning, kNoTransition };

    using TCommand::TCommand;
    void LoadFromStream(TStream& stream) override;
    void Enter(TCallMan& callMan) override;
    void Execute(TCallMan& callMan, TPage*& page, int32_t& pc) override;
    // Completes the flip at once (a full PCReset): with free-after, cabinets go too.
    void FinishNow() override;
    bool YieldsControl() const override { return yields_; }
    bool BlocksEvents() const override { return blocksEvents_ != 0; }
    void SaveState(std::unique_ptr<TQrMemoryStream>& state) override;
    void LoadState(TStream& stream) override;

    int32_t GetPhase() const { return phase_; }

    TKavoParser transitionType, duration, reverse, moveMode;
    std::vector<std::unique_ptr<TKavoParser>> names;
    TKavoParser freeAfter, param0, param1, maskFile, blocksEvents;

private:
    void Finish(bool spareCabinets);

    uint32_t startTime_ = 0;
    int32_t phase_ = kEntered;
    uint8_t blocksEvents_ = 0;
    uint8_t freeAfter_ = 0;
    bool yields_ = false;
};

class TComGetProp final : public TCommand {
public:
    using TCommand::TCommand;
    void LoadFromStream(TStream& stream) override;
    void Execute(TCallMan& callMan, TPage*& page, int32_t& pc) override;

    TKavoParser component, propertyId;
    std::string variable;
};

class TComSetProp final : public TCommand {
public:
    using TCommand::TCommand;
    void LoadFromStream(TStream& stream) override;
    void Execute(TCallMan& callMan, TPage*& page, int32_t& pc) override;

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
    void Execute(TCallMan& callMan, TPage*& page, int32_t& pc) override;
};

// Makes a property motion in the main scene and fills it from the expressions.
class TComPropMotion final : public TCommand {
public:
    using TCommand::TCommand;
    void LoadFromStream(TStream& stream) override;
    void Execute(TCallMan& callMan, TPage*& page, int32_t& pc) override;

    TKavoParser name, target, propertyId, targetValue, duration, motionType, paused;
};

}  // namespace kavo

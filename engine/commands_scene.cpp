/*
 * Runs the scene commands against the global scene Bases, which may be null and is checked before
 * use. The loaders fill expression parsers from the record, and Execute evaluates them. A flip
 * spans several executions: Enter evaluates its expressions, moves components and starts the
 * transition, then Execute keeps pc in place until the time is up, and Finish switches screens and
 * cleans up. The other commands finish in one execution and advance pc first. Evaluating an
 * expression can run script that deletes components, so pointers are fetched again through handles
 * afterwards.
 */
#include "engine/commands_scene.h"

#include <algorithm>
#include <climits>
#include <string_view>

#include "components/component_props.h"
#include "components/kavo_base.h"
#include "components/kavo_base_list.h"
#include "components/kavo_custom_image.h"
#include "components/kavo_handle.h"
#include "components/kavo_prop_motion.h"
#include "engine/call_manager.h"
#include "engine/commands_component.h"
#include "engine/page.h"
#include "files/error.h"
#include "files/stream_io.h"
#include "files/text_lines.h"
#include "graphics/custom_dibx.h"
#include "graphics/custom_wipe.h"
#include "graphics/screen_manager.h"
#include "platform/text_encoding.h"
#include "script/param_store.h"
#include "script/run_state.h"

namespace kavo {
namespace {

// Raised when a property command leaves no property id.
[[noreturn]] void BadPropertyId() {
    // The literal is UTF-8 while the error text is CP932. Being static, it is converted once, at
    // the first error.
    static const std::string text = platform::Utf8ToCp932("プロパティ指定が不正です");
    throw EKavoError(text);
}

// The low byte of the id expression's integer reading; an expression that leaves no value raises.
uint8_t PropertyIdOf(TKavoParser& expression) {
    expression.Execute();
    const TCustomParam* value = expression.Result();
    if (value == nullptr) BadPropertyId();
    // The cast keeps only the low byte: 260 becomes 4, and -1 becomes 255.
    return static_cast<uint8_t>(value->GetAsInt());
}

// A picture of the active screen as it is shown, above everything on it.
void MakeSnapshot(TKavoBaseList& scene) {
    TKavoBase* active = scene.ActiveBase();
    auto& snapshot = CreateComponent<TKavoCustomImage>(scene);
    // This name is the only link to the picture: MoveChildren skips it by name, and Finish finds
    // it by name to delete it.
    snapshot.SetName(kSnapshotName);
    TCustomDIBX& picture = *snapshot.OwnImage();
    picture.SetSize(scene.GetWidth(), scene.GetHeight(), ScreenDepth());
    if (TCustomDIBX* shown = active->GetImage()) picture.Assign(*shown);
    picture.ColorKey = -1;
    snapshot.SetBounds(0, 0, picture.GetWidth(), picture.GetHeight());
    snapshot.SetParent(active);
    snapshot.SetIgnoreMouse(IM_ALL);
}

// Mode 1 moves the children named by a line of the list, mode 0 the others, any other mode none.
void MoveChildren(TKavoBaseList& scene, int32_t mode, const std::vector<std::string>& lines) {
    TKavoBase* active = scene.ActiveBase();
    // With two screens, ^ 1 gives the other index: 0 becomes 1 and 1 becomes 0.
    TKavoBase* other = scene.Base(scene.GetActiveIndex() ^ 1);
    if (mode != 0 && mode != 1) return;
    // Runs from the last child down, because a child given a new parent leaves this list and the
    // later ones shift. Counting up would skip the child after each one moved.
    for (int i = active->GetChildCount() - 1; i >= 0; --i) {
        TKavoControl* child = active->GetChild(i);
        // Without this test mode 0 would carry the snapshot, which is not in the list, to the
        // other screen, and it would no longer cover the move.
        if (!child || child->GetName() == kSnapshotName) continue;
        const bool listed = std::find(lines.begin(), lines.end(), child->GetName()) != lines.end();
        // With children a and b and the list "a", mode 1 moves a and mode 0 moves b. With an empty
        // list mode 1 moves nothing and mode 0 moves every named or unnamed child but the
        // snapshot.
        if (listed == (mode == 1)) child->SetParent(other);
    }
}

}  // namespace

// The order of the reads is the record format, and later additions sit at the end behind version
// checks. A version 105 page, for example, has a mask expression but none for blocking events.
void TComFlip::LoadFromStream(TStream& stream) {
    TCommand::LoadFromStream(stream);
    ReadExpressions(stream, {&transitionType, &duration, &reverse, &moveMode});
    ReadExpressionList(stream, names);
    ReadExpressions(stream, {&freeAfter, &param0, &param1});
    if (Page().Version() >= 101) maskFile.LoadFromStream(stream);
    if (Page().Version() >= 107) blocksEvents.LoadFromStream(stream);
}

void TComGetProp::LoadFromStream(TStream& stream) {
    TCommand::LoadFromStream(stream);
    ReadExpressions(stream, {&component, &propertyId});
    variable = ReadStreamString(stream);
}

void TComSetProp::LoadFromStream(TStream& stream) {
    TCommand::LoadFromStream(stream);
    ReadExpressions(stream, {&component, &propertyId, &value});
}

void TComOneExpression::LoadFromStream(TStream& stream) {
    TCommand::LoadFromStream(stream);
    component.LoadFromStream(stream);
}

void TComPropMotion::LoadFromStream(TStream& stream) {
    TCommand::LoadFromStream(stream);
    ReadExpressions(stream, {&name, &target, &propertyId, &targetValue, &duration, &motionType});
    if (Page().Version() >= 108) paused.LoadFromStream(stream);
}


// --- Flip

void TComFlip::Enter(TCallMan&) {
    phase_ = kEntered;
    const TCustomParam* typeValue = Evaluate(transitionType);
    uint8_t type = typeValue != nullptr ? static_cast<uint8_t>(typeValue->GetAsInt()) : 0;
    // The check comes after the cut to a byte, so 256 has already become 0 here. What is still out
    // of range falls back to WP_NONE.
    if (type >= kWipeTypeCount) type = WP_NONE;
    const TCustomParam* durationValue = Evaluate(duration);
    const int32_t given = durationValue != nullptr ? durationValue->GetAsInt() : 0;
    const int32_t total = std::max(given, 1);
    // A given duration of 500 yields and runs for 500. A given 0 does not yield, though total is
    // raised to 1 so that a transition can still be started.
    yields_ = durationValue != nullptr && given > 0;
    const bool reversed = IsTrue(reverse);
    blocksEvents_ = IsTrue(blocksEvents) ? 1 : 0;
    freeAfter_ = IsTrue(freeAfter) ? 1 : 0;
    const TCustomParam* modeValue = Evaluate(moveMode);
    // The presence of a value counts here, not the value itself. Without one nothing is moved and
    // no snapshot is made, but the transition starts all the same.
    const bool moves = modeValue != nullptr;
    const int32_t mode = moves ? modeValue->GetAsInt() : 0;
    std::vector<std::string> lines;
    for (const auto& name : names)
        if (const TCustomParam* value = Evaluate(*name)) {
            std::vector<std::string> more = SplitLines(value->GetAsStr());
            lines.insert(lines.end(), more.begin(), more.end());
        }

    TKavoBaseList* scene = Bases;
    if (scene == nullptr) {
        phase_ = kNoTransition;
        return;
    }
    if (moves) {
        if (durationValue == nullptr || given <= 0) {
            // With no time to run there is nothing to hide, so the children move without a
            // snapshot and the first Execute goes straight to Finish.
            phase_ = kNoTransition;
        } else {
            // The order matters: drawing brings the screen's image up to date, and the snapshot
            // must be taken while the children are still on it.
            scene->Draw();
            MakeSnapshot(*scene);
        }
        MoveChildren(*scene, mode, lines);
    }
    if (phase_ == kNoTransition) return;
    TCustomWipe* wipe = scene->StartTransition(scene->GetActiveIndex(), type, total, 0, true, reversed);
    if (wipe == nullptr) return;
    // Each expression may run script functions; the transition is looked at again after each.
    auto still = [&] { return scene->Wipe() == wipe; };
    if (const TCustomParam* value = Evaluate(param0); value != nullptr && still())
        wipe->SetParam(0, value->GetAsInt());
    if (const TCustomParam* value = Evaluate(param1); value != nullptr && still())
        wipe->SetParam(1, value->GetAsInt());
    if (const TCustomParam* value = Evaluate(maskFile); value != nullptr && still())
        wipe->SetMaskFile(value->GetAsStr());
    // Comes last so that the wipe is prepared with both parameters and the mask file already set.
    if (still()) PrepareWipe(*wipe);
}

// Leaves pc alone until the flip is over, so the same command is executed again for each step.
// Every waiting step also turns run-through off.
void TComFlip::Execute(TCallMan& callMan, TPage*&, int32_t& pc) {
    switch (phase_) {
        case kEntered:
            // The first execution only lets the first frame be drawn.
            phase_ = kFirstDone;
            callMan.SetRunThrough(false);
            return;
        case kFirstDone:
            // Time counts from the second execution, so a slow first frame takes nothing from the
            // duration.
            startTime_ = GlobalClock.load(std::memory_order_relaxed);
            phase_ = kRunning;
            callMan.SetRunThrough(false);
            return;
        case kRunning: {
            // The clock wraps after 49 days: the difference is taken unsigned.
            const uint32_t elapsed = GlobalClock.load(std::memory_order_relaxed) - startTime_;
            const int32_t total = Bases != nullptr ? Bases->GetTransitionDuration() : 0;
            // Without a scene total is 0 and the test fails, so Bases is not null inside the
            // block. With a total of 500, an elapsed 499 still waits and 500 finishes.
            if (elapsed < static_cast<uint32_t>(std::max(total, 0))) {
                Bases->SetTransitionElapsed(static_cast<int32_t>(elapsed));
                callMan.SetRunThrough(false);
                return;
            }
            break;
        }
        case kNoTransition:
            break;
        default:
            return;
    }
    Finish(true);
    ++pc;
}

void TComFlip::FinishNow() {
    Finish(false);
}

void TComFlip::Finish(bool spareCabinets) {
    TKavoBaseList* scene = Bases;
    if (scene == nullptr) return;
    scene->StartTransition(scene->GetActiveIndex() ^ 1, WP_NONE, 0, 0, true, false);
    // Done whether or not free-after is set; otherwise the snapshot would stay on the old screen
    // and cover it at the next flip back.
    if (TKavoControl* snapshot = scene->FindControl(kSnapshotName)) snapshot->Delete();
    if (freeAfter_ == 0) return;
    // The active index has changed by now, so the same ^ 1 names the screen just left: after a
    // flip from 0 to 1, it gives 0.
    TKavoBase* old = scene->Base(scene->GetActiveIndex() ^ 1);
    for (int i = old->GetChildCount() - 1; i >= 0; --i)
        if (TKavoControl* child = old->GetChild(i);
            child && !(spareCabinets && child->GetCompoType() == LT_CABINET))
            child->Delete();
}

// Keeps the two flags that Enter worked out from expressions, so that loading need not evaluate
// them again. The phase and the start time are not stored.
void TComFlip::SaveState(std::unique_ptr<TQrMemoryStream>& state) {
    state = std::make_unique<TQrMemoryStream>();
    WriteStateHeader(*state);
    WriteStreamByte(*state, blocksEvents_);
    WriteStreamByte(*state, freeAfter_);
}

void TComFlip::LoadState(TStream& stream) {
    // A header value below 100 leaves both flags as they are and reads no further.
    if (ReadStateHeader(stream) < 100) return;
    blocksEvents_ = ReadStreamByte(stream);
    freeAfter_ = ReadStreamByte(stream);
}

// --- properties and deletion

// The expressions may run script functions: the component is held by its handle meanwhile.
void TComGetProp::Execute(TCallMan&, TPage*&, int32_t& pc) {
    // Advanced before anything can return or raise, so a bad property id still leaves pc on the
    // next command.
    ++pc;
    if (Bases == nullptr) return;
    const TKavoHandle target(Bases->FindComponent(StrOf(component)));
    if (target.IsNull()) return;
    const uint8_t id = PropertyIdOf(propertyId);
    // Tested after the id is evaluated, so a missing id raises even when there is no variable to
    // fill.
    if (variable.empty() || ParamMan == nullptr) return;
    TParamCollectionItem* item = ParamMan->FindVariable(variable);
    if (TKavoObject* object = target.Get(*Bases); object != nullptr && item != nullptr)
        GetComponentProp(item->Value(), *object, id);
}

void TComSetProp::Execute(TCallMan&, TPage*&, int32_t& pc) {
    ++pc;
    if (Bases == nullptr) return;
    const TKavoHandle target(Bases->FindComponent(StrOf(component)));
    if (target.IsNull()) return;
    const uint8_t id = PropertyIdOf(propertyId);
    // Evaluated only once the id is known to be there. An expression without a value leaves the
    // property unchanged.
    const TCustomParam* newValue = Evaluate(value);
    if (TKavoObject* object = target.Get(*Bases); object != nullptr && newValue != nullptr)
        SetComponentProp(*object, id, *newValue);
}

// A screen is never deleted: the scene keeps its two screens for its whole life.
void TComObjDel::Execute(TCallMan&, TPage*&, int32_t& pc) {
    ++pc;
    // The expression is evaluated before the scene is checked, so any script in it runs even when
    // there is nothing to delete.
    const std::string name = StrOf(component);
    if (name.empty() || Bases == nullptr) return;
    if (TKavoObject* target = Bases->FindComponent(name); target != nullptr && !target->IsScreen())
        target->Delete();
}

// --- property motion

// The motion is made first: a missing property id is raised after it, and the motion, with no
// property, goes at its first update. Each expression may run script functions, so the motion is
// looked up by its handle before every write.
void TComPropMotion::Execute(TCallMan&, TPage*&, int32_t& pc) {
    ++pc;
    TKavoBaseList* scene = Bases;
    if (scene == nullptr) return;
    const TKavoHandle held(scene->CreateComponent(LT_PROPMOTION));
    // Gives null once the motion is gone. The remaining expressions are still evaluated then, and
    // only the writes are dropped.
    auto motion = [&] { return dynamic_cast<TKavoPropMotion*>(held.Get(*scene)); };
    if (const std::string text = StrOf(name); !text.empty() && motion()) motion()->SetName(text);
    if (const std::string text = StrOf(target); !text.empty() && motion()) motion()->TargetName = text;
    const uint8_t id = PropertyIdOf(propertyId);
    if (motion()) motion()->PropId = id;
    if (const TCustomParam* value = Evaluate(targetValue); value && motion())
        motion()->To = value->GetAsFloat();
    if (const TCustomParam* value = Evaluate(duration); value && motion())
        motion()->Duration = value->GetAsInt();
    if (const TCustomParam* value = Evaluate(motionType); value && motion())
        motion()->Mode = static_cast<uint8_t>(value->GetAsInt());
    // Pages before version 108 carry no such expression. Wherever a value is missing, the motion
    // keeps what it was created with.
    if (const TCustomParam* value = Evaluate(paused); value && motion())
        motion()->SetPaused(value->GetAsBool());
}

}  // namespace kavo

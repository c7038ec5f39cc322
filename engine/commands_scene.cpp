#include "engine/commands_scene.h"

#include "engine/commands_component.h"
#include "engine/page.h"
#include "files/stream_io.h"

namespace kavo {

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

}  // namespace kavo

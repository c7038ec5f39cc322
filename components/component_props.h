#pragma once
// A component's properties read and written by id, converting between script values and the typed
// accessors: the script's GetProp and SetProp, the property motion and the creating commands use it.
#include <cstdint>

namespace kavo {

class TCustomParam;
class TKavoObject;

// Reads property id (only its low byte counts) into the variable, which converts the reading to its own
// type. An id above 162 raises EKavoError "GetPropエラー" and leaves the variable as it was.
void GetComponentProp(TCustomParam& variable, const TKavoObject& component, int32_t id);

// Writes property id from the value, read as the property's form. The read-only ids are accepted and
// change nothing; PR_APPEARX, PR_APPEARY and the ids above 162 raise EKavoError "SetPropエラー".
// A parent is named: a name no control of the scene has changes nothing, and a screen keeps none.
void SetComponentProp(TKavoObject& component, uint8_t id, const TCustomParam& value);

}  // namespace kavo

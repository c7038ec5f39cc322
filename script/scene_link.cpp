#include "script/scene_link.h"

namespace kavo {

TSceneLink* SceneLink = nullptr;

}  // namespace kavo

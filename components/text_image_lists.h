#pragma once
// The frames of pictures inside rich text come from the components' image lists: the text engine lies
// below the components and reaches them through its image-list interface, installed here.
namespace kavo {

// Makes image glyphs load their pictures through TKavoImageList from now on; idempotent.
void InstallTextImageLists();

}  // namespace kavo

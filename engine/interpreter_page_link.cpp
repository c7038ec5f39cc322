/*
 * Serves page texts to readers either from the call manager's loaded pages, which are lent, or
 * from a file parsed into a new page, which the caller owns.
 */
#include "engine/interpreter_page_link.h"

#include "engine/call_manager.h"
#include "engine/page.h"
#include "files/error.h"
#include "files/sjis_case.h"
#include "files/vr_file_manager.h"

namespace kavo {

bool TInterpreterPageLink::PageExists(std::string_view name) const {
    const TVrFileManager* files = VrFileManager();
    return files != nullptr && files->HasFile(name);
}

const TMesPageTexts* TInterpreterPageLink::LoadedPage(std::string_view name) const {
    for (int i = 0; i < callMan_.PageCount(); ++i)
        if (const TPage* page = callMan_.GetPageAt(i); SameTextCp932(page->GetName(), name)) return page;
    return nullptr;
}

// A missing, too old or damaged file gives nullptr. A page newer than this player is returned
// without commands, so it has no texts.
std::unique_ptr<TMesPageTexts> TInterpreterPageLink::ReadPage(std::string_view name) const {
    TVrFileManager* files = VrFileManager();
    if (files == nullptr || !files->HasFile(name)) return nullptr;
    auto page = std::make_unique<TPage>();
    try {
        TMemoryStream stream;
        files->LoadFile(stream, name, kMaxScriptFileSize);
        if (!page->LoadFromStream(stream)) return nullptr;
    } catch (const EKavoError&) {
        return nullptr;
    }
    return page;
}

}  // namespace kavo

// The glyph-stream reader on arbitrary bytes: a stream loads or fails with EKavoError, and what loads
// (also what a failed load kept) evaluates its variables against a small store and lays out soundly.
#include <cstdint>
#include <string>
#include <vector>

#include "files/error.h"
#include "fuzz/rich_text_checks.h"
#include "script/param_store.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kavo::TParamCollection store;
    kavo::TParamCollection* saved = kavo::ParamMan;
    kavo::ParamMan = &store;
    {
        kavo::TQrWord document;
        document.width = 200;
        document.height = 100;
        kavo::TMemoryStream stream(std::string(reinterpret_cast<const char*>(data), size));
        try {
            document.LoadFromStream(stream);
        } catch (const kavo::EKavoError&) {
        }
        document.EvaluateVariables(0, -1);
        std::vector<std::unique_ptr<kavo::TWdPage>> pages;
        document.Layout(pages, 0, -1);
        kavo::fuzz::CheckLayout(document, pages);
        pages.clear();
        document.ResetVariables(0, -1);
    }
    kavo::ParamMan = saved;
    return 0;
}

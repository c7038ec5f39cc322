// Tagged text from arbitrary bytes to laid-out pages: the first three bytes choose the box (width,
// page height, page breaks and line spacing), the rest is the text, one line per "\n". Parsing either
// fails with EKavoError (a link without target) or gives glyphs that lay out soundly, with and without
// stored variable values.
#include <cstdint>
#include <string>
#include <vector>

#include "files/error.h"
#include "fuzz/rich_text_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    kavo::TQrWord document;
    document.width = data[0] * 3;
    document.height = data[1] * 3;
    document.pageBreak = data[2] & 1;
    document.lineSpacing = data[2] >> 4;
    std::vector<std::string> lines(1);
    for (size_t i = 3; i < size; ++i) {
        if (data[i] == '\n')
            lines.emplace_back();
        else
            lines.back() += static_cast<char>(data[i]);
    }
    try {
        document.ParseTags(lines);
    } catch (const kavo::EKavoError&) {
    }
    document.VariableValues() = {"a=x\x01y", "b="};
    document.EvaluateVariables(0, -1);
    std::vector<std::unique_ptr<kavo::TWdPage>> pages;
    document.Layout(pages, 0, -1);
    kavo::fuzz::CheckLayout(document, pages);
    std::vector<std::string> captured;
    for (const auto& page : pages)
        page->CollectVariables(captured);
    pages.clear();
    document.ResetVariables(0, -1);
    return 0;
}

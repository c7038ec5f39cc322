// A log library that writes its lines to the file it is started with.
#include <cstdio>

namespace {
std::FILE* file = nullptr;
}

extern "C" {

__attribute__((visibility("default"))) void KavoLogInit(const char* path) {
    file = std::fopen(path, "w");
}
__attribute__((visibility("default"))) void KavoLogWrite(const char* text) {
    if (file) std::fprintf(file, "%s\n", text);
}
__attribute__((visibility("default"))) void KavoLogFinal(void) {
    if (file) std::fclose(file);
    file = nullptr;
}

}  // extern "C"

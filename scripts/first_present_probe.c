// Preloaded into the player by scripts/measure-demo.sh: notes the wall-clock time (ns) at which the first
// frame has been presented and the processor time (ns) the player had used by then, in the file
// KAVO_MEASURE_FIRST_FRAME names. The player itself is not changed.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

typedef struct SDL_Renderer SDL_Renderer;

static int noted;

static void NoteFirstFrame(void) {
    if (noted) return;
    noted = 1;
    struct timespec now, used;
    clock_gettime(CLOCK_REALTIME, &now);
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &used);
    const char* path = getenv("KAVO_MEASURE_FIRST_FRAME");
    if (path == NULL) return;
    FILE* file = fopen(path, "w");
    if (file == NULL) return;
    fprintf(file, "%lld %lld\n", (long long)now.tv_sec * 1000000000LL + now.tv_nsec,
            (long long)used.tv_sec * 1000000000LL + used.tv_nsec);
    fclose(file);
}

void SDL_RenderPresent(SDL_Renderer* renderer) {
    static void (*real)(SDL_Renderer*);
    if (real == NULL) real = (void (*)(SDL_Renderer*))dlsym(RTLD_NEXT, "SDL_RenderPresent");
    real(renderer);
    NoteFirstFrame();
}

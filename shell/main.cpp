// Entry point of the player. The engine, the window and the tick are not in this build yet, so the
// program says so instead of pretending to play.
#include <cstdio>

int main() {
    std::fputs("KavoPlayerSS: this build cannot play projects yet (no engine, window or tick).\n", stderr);
    return 1;
}

#pragma once
// The demo project is a series of scenes on its start page, each written by a function of its own file
// (tests/support/demo/), so that a new component or effect adds a scene without touching the others.
// Keep the whole demo within half a minute: a scene shows its thing for a few seconds at most.
#include <initializer_list>
#include <map>
#include <string>

#include "tests/support/page_writer.h"

namespace kavo::test {

// What the scenes write: commands on the start page and the files they need beside it.
struct DemoBuilder {
    PageWriter page;
    std::map<std::string, std::string> files;
};

// Several operations in one expression.
Expr Join(std::initializer_list<Expr> parts);

// Every command but the waits runs within the tick it starts in.
Base Step(int32_t indent = 0);

// The scenes; demo_project.cpp sets the order they play in.
void DemoBackdrop(DemoBuilder& demo);
void DemoFunctions(DemoBuilder& demo);
void DemoTables(DemoBuilder& demo);
void DemoTiles(DemoBuilder& demo);
void DemoTurningPicture(DemoBuilder& demo);
void DemoParticles(DemoBuilder& demo);
void DemoMessageHistory(DemoBuilder& demo);
void DemoMenuAndSlider(DemoBuilder& demo);
void DemoControls(DemoBuilder& demo);
void DemoTextBoxes(DemoBuilder& demo);
void DemoMovie(DemoBuilder& demo);
void DemoMidi(DemoBuilder& demo);
void DemoSystemVariables(DemoBuilder& demo);
void DemoFlip(DemoBuilder& demo);
void DemoPrevMenu(DemoBuilder& demo);
void DemoWipes(DemoBuilder& demo);
void DemoFire(DemoBuilder& demo);
void DemoFilm(DemoBuilder& demo);

}  // namespace kavo::test

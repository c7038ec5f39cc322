/*
 * Builds the demo project in memory as a map from file name to bytes. The scenes run in turn on
 * one shared builder, appending commands to the same start page and adding their own files. The
 * page's bytes are taken only after the last scene and the closing Terminate.
 */
#include "tests/support/demo_project.h"

#include "tests/support/demo/demo_scenes.h"
#include "tests/support/project_writer.h"

namespace kavo::test {

// Keeps the order of the parts, so a later operation can use an earlier one's result: in
// DemoTiles, i = 13 gives x = 1, then 50, then 72.
Expr Join(std::initializer_list<Expr> parts) {
    Expr all;
    for (const Expr& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

Base Step(int32_t indent) {
    return Base().Indent(indent).RunThrough();
}

std::map<std::string, std::string> DemoProjectFiles() {
    ProjectFile project;
    project.title = "KavoPlayer demo";
    project.screenWidth = 640;
    project.screenHeight = 480;
    project.startPage = "start.ksb";
    project.registryKey = "KavoPlayerDemo";

    DemoBuilder demo;
    for (auto scene : {DemoBackdrop, DemoFunctions, DemoTiles, DemoTurningPicture, DemoParticles,
                       DemoMessageHistory, DemoMenuAndSlider, DemoSystemVariables, DemoControls, DemoMovie,
                       DemoMidi, DemoPrevMenu, DemoWipes, DemoTables, DemoTextBoxes, DemoFire, DemoFilm,
                       DemoFlip})
        scene(demo);
    demo.page.Terminate();

    demo.files["kavo.kpb"] = ProjectFileBytes(project);
    demo.files["start.ksb"] = demo.page.Bytes();
    return demo.files;
}

}  // namespace kavo::test

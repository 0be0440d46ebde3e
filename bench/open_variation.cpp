// From the click on a variation to its first frame in the views: the demo aircraft and
// a generated aircraft of 200,000 triangles on 40 textures of 1024 x 1024 DXT5, each
// opened while the other is open (so the time holds closing it); medians of five.
//   LIBGL_ALWAYS_SOFTWARE=1 xvfb-run -a -s "-screen 0 1600x1200x24" build/bench/open_variation
#include "OpenBenchSupport.h"
#include "platform/render3d/GlContext.h"

#include "model3d/Scene.h"

#include <algorithm>
#include <vector>

int main(int argc, char** argv)
{
    render3d::GlContext::PrepareApplication();  // the views draw as in the program
    QApplication app(argc, argv);
    bench::OpenBench b;
    if (!b.Start(argv[0]))
        return 1;
    QTreeWidgetItem* demo = b.Variation("Tintora Aero Demo Prop");
    QTreeWidgetItem* big = b.Variation("Bench Big");
    if (!demo || !big) {
        std::fprintf(stderr, "the aircraft are not in the tree\n");
        return 1;
    }
    std::vector<double> demoTimes, bigTimes;
    for (int i = 0; i < 6; ++i) {
        const double d = b.Click(demo), g = b.Click(big);
        if (d < 0 || g < 0) {
            std::fprintf(stderr, "an open failed\n");
            return 1;
        }
        if (i == 0)
            continue;  // the first round warms the file cache and the drivers
        demoTimes.push_back(d);
        bigTimes.push_back(g);
    }
    size_t triangles = 0;
    for (const auto& e : Scene.meshTable)
        triangles += e.indices.size() / 3;
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    std::printf("click to first frame, median of 5 (goal < 1000 ms):\n");
    std::printf("  demo aircraft (Demo Prop, 5 textures of 256 x 256): %.1f ms\n", median(demoTimes));
    std::printf("  generated aircraft (%zu triangles, %d meshes, 40 textures of 1024 x 1024 DXT5): %.1f ms\n",
                triangles, Scene.MeshCount(), median(bigTimes));
    return 0;
}

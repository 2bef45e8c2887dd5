// Writes the plug-in's resource script to the file named by the only argument.
#include <cstdio>
#include <fstream>

#include "resources/resourcescript.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: zk-resource-script OUTPUT.rc\n");
        return 2;
    }
    std::ofstream output(argv[1], std::ios::binary);
    output << resources::ResourceScript();
    output.close();
    if (!output) {
        std::fprintf(stderr, "zk-resource-script: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}

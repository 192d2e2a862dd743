// Writes the result map template with the map writer: make_result_map OUT.tlw
#include "maps/map.h"
#include "maps/result_map_template.h"

#include <QCoreApplication>
#include <QString>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_result_map OUT.tlw\n");
        return 2;
    }
    try {
        corvane::MakeResultMapTemplate()->SaveAs(QString::fromLocal8Bit(argv[1]));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}

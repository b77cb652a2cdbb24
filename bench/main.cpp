// The benchmark program: a Qt application (offscreen unless told otherwise) around Google Benchmark.
#include "bench/Apoio.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdio>
#include <cstring>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Our own option, taken out before Google Benchmark reads the rest: the history benchmark's size.
    int n = 1;
    for (int i = 1; i < argc; ++i) {
        const char *prefixo = "--historico=";
        if (std::strncmp(argv[i], prefixo, std::strlen(prefixo)) == 0) {
            bool ok = false;
            const double f = QByteArray(argv[i] + std::strlen(prefixo)).toDouble(&ok);
            if (!ok || f <= 0) {
                std::fprintf(stderr, "--historico: uma fração maior que 0 (1 = três anos)\n");
                return 1;
            }
            bench::defineEscalaHistorico(f);
            continue;
        }
        argv[n++] = argv[i];
    }
    argc = n;
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

#pragma once
// A SAT log viewer for tests: records each file it was asked to show, with the file's text at that moment.
#include "settings_print/ServicosConfiguracao.h"

#include <QFile>
#include <QList>
#include <QString>

namespace testsupport {

class VisualizadorLogSATRoteirizado : public settings_print::VisualizadorLogSAT {
public:
    struct Exibicao {
        QString arquivo, texto;
    };
    void mostra(const QString &arquivo) override
    {
        QFile f(arquivo);
        Exibicao e{arquivo, QString()};
        if (f.open(QIODevice::ReadOnly))
            e.texto = QString::fromUtf8(f.readAll());
        exibicoes << e;
    }
    QList<Exibicao> exibicoes;
};

} // namespace testsupport

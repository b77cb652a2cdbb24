#pragma once
// The issued / cancelled documents report for tests: records each call and writes a one-page PDF naming the report
// when the scripted answer says it had rows.
#include "fiscal/uEnvioCFe.h"

#include <QList>
#include <QPainter>
#include <QPdfWriter>
#include <QSet>

namespace testsupport {

class RelatorioDocumentosFiscaisRoteirizado : public fiscal::RelatorioDocumentosFiscais {
public:
    struct Chamada {
        int indice;
        QDateTime inicio, fim;
        QString tipo, arquivo;
    };
    bool GeraRelatorioCFe(int indice, const QDateTime &inicio, const QDateTime &fim, const QString &tipoFiscal,
                          const QString &arquivoPdf) override
    {
        chamadas << Chamada{indice, inicio, fim, tipoFiscal, arquivoPdf};
        if (!comLinhas.contains(indice))
            return false;
        QPdfWriter pdf(arquivoPdf);
        QPainter p(&pdf);
        p.drawText(200, 400, QStringLiteral("Relatório %1").arg(indice));
        return true;
    }
    QSet<int> comLinhas; // the report indexes that have rows
    QList<Chamada> chamadas;
};

} // namespace testsupport

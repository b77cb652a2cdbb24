#pragma once
// Settings of the band-report CF-e extract: roll width, final blank space, logo box and margins.
#include "fiscal_print/TDAZuSATExtratoClass.h"

namespace fiscal_print {

class TDAZuSATExtratoReportClass : public TDAZuSATExtratoClass {
public:
    TDAZuSATExtratoReportClass()
    {
        MargemInferior = 4;
        MargemSuperior = 2;
        MargemEsquerda = 2;
        MargemDireita = 2;
    }
    QString NomeClasse() const override { return QStringLiteral("TDAZuSATExtratoReportClass"); }

    int LarguraBobina = 302;
    int EspacoFinal = 0;
    int LogoWidth = 77;
    int LogoHeigth = 50;
    bool LogoStretch = false;
    bool LogoAutoSize = true;
    bool LogoCenter = true;
    bool LogoVisible = true;
};

} // namespace fiscal_print

#include "tables/ConfirmacaoFechamento.h"

#include "core/Database.h"
#include "core/Dialogs.h"
#include "core/EmissorFiscal.h"

namespace tables {

using namespace core;

EscolhaRota escolheRota(Connection &c, int id_empresa, EmissorFiscal &emissor, const QList<LinhaPagamento> &linhas, bool emite_fiscal,
                        bool ocultar_menu_fiscal, QWidget *owner)
{
    EscolhaRota e;
    if (!emite_fiscal) {
        e.prossegue = true;
        return e;
    }
    if (ocultar_menu_fiscal) {
        e.prossegue = true;
        for (const LinhaPagamento &l : linhas) {
            const Result r = c.exec(QStringLiteral("select emite_fiscal, tipo_fiscal from formapgto where for_001 = :forma and emp_001 = :emp"),
                                    Params{{QStringLiteral("forma"), l.id_formapgto}, {QStringLiteral("emp"), id_empresa}});
            if (r.isEmpty() || !r.field(0, 0).asBool() || r.field(0, 1).asInt() == 0)
                continue;
            switch (r.field(0, 1).asInt()) {
            case 1:
                e.rota = rota::SAT;
                break;
            case 2:
                e.rota = rota::ECF;
                break;
            case 3:
                e.rota = rota::NFCE;
                break;
            default:
                break;
            }
            break;
        }
        return e;
    }
    const std::optional<QString> escolha = emissor.escolheFiscal(owner);
    if (!escolha)
        return e;
    e.prossegue = true;
    if (*escolha != rota::IMP && *escolha != rota::SEMIMPRESSAO)
        e.rota = *escolha;
    return e;
}

int numeroVias(DialogService &dialogos, bool pergunta)
{
    if (!pergunta)
        return 1;
    for (;;) {
        PromptRequest p;
        p.title = QStringLiteral("Informe o número de vias a imprimir");
        p.label = QStringLiteral("Número de vias:");
        p.initial = QStringLiteral("2");
        const std::optional<QString> r = dialogos.prompt(p);
        if (!r)
            return 1;
        bool ok = false;
        const int n = r->trimmed().toInt(&ok);
        if (ok && n >= 1 && n <= 3)
            return n;
        MessageRequest m;
        m.text = QStringLiteral("Valor inválido! A quantidade de impressão deve ser de 1 até 3 vias!");
        m.title = QStringLiteral("Atenção");
        dialogos.message(m);
    }
}

} // namespace tables

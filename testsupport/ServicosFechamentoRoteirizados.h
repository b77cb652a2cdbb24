#pragma once
// Scripted counter services of a closing: an instalment plan that confirms with the instalments a test
// names or refuses with the plan's own message, and a hidden counter closing that records what it was given.
#include "core/Dialogs.h"
#include "tables/ServicosFechamento.h"

#include <QStringList>

namespace testsupport {

class PlanoFiadoRoteirizado : public tables::PlanoFiado {
public:
    QList<tables::ParcelaFiado> parcelas;
    QString recusa;          // not empty: the plan refuses with this message
    struct Chamada {
        int id_venda = 0, id_cliente = 0;
        core::Currency valor;
        bool mostrado = false;
    };
    QList<Chamada> chamadas;

    Resultado executa(QWidget *, int id_venda, int id_cliente, core::Currency valor_fiado, bool mostrar) override
    {
        chamadas << Chamada{id_venda, id_cliente, valor_fiado, mostrar};
        Resultado r;
        if (!recusa.isEmpty()) {
            core::informacao(recusa);
            return r;
        }
        r.confirmado = true;
        r.id_cliente = id_cliente;
        r.parcelas = parcelas;
        return r;
    }
};

class FechamentoBalcaoGravado : public tables::FechamentoBalcaoOculto {
public:
    struct Impressao {
        int vias = 0, numero_cupom = 0;
        core::Currency troco, desconto;
    };
    QStringList parcelas; // "form|description|value"
    QList<Impressao> impressoes;

    void insereParcela(int id_formapgto, const QString &descricao, core::Currency valor) override
    {
        parcelas << QStringLiteral("%1|%2|%3").arg(id_formapgto).arg(descricao, valor.toString(2));
    }
    void ImprimeCupom(int vias, int numero_cupom, core::Currency troco, core::Currency desconto) override
    {
        impressoes << Impressao{vias, numero_cupom, troco, desconto};
    }
};

} // namespace testsupport

#pragma once
// Scripted fractional item composer for the table screens' tests: installs itself in place of the counter's
// composer, answers in turn with a flavour list (or leaves) and records how it was asked. Header only.
#include "tables/SeletoresItem.h"

#include <deque>
#include <optional>

namespace testsupport {

class ComposicaoFracionadoRoteirizada : public tables::ComposicaoFracionado, public tables::ComposicaoFracionadoTouch {
public:
    ComposicaoFracionadoRoteirizada()
    {
        tables::instalaComposicaoFracionado(this);
        tables::instalaComposicaoFracionadoTouch(this);
    }
    ~ComposicaoFracionadoRoteirizada() override
    {
        tables::instalaComposicaoFracionado(nullptr);
        tables::instalaComposicaoFracionadoTouch(nullptr);
    }

    // How a composer was asked, in order (both composers in one list; touch marks the touch one).
    struct Pedido {
        bool preco_editavel = false, item_maior_valor = false, setenta_pc = false;
        tables::ContextoPreco contexto;
        bool touch = false;
        QString tipo_venda; // touch: the happy-hour kind
    };
    QVector<Pedido> pedidos;

    // Answers in turn: confirmed with the flavours, or left. Without a scripted answer the composer is left.
    void confirma(const QVector<tables::ItemFracionado> &itens, const QVector<tables::OpcionalFracionado> &opcionais = {})
    {
        m_respostas.push_back(tables::FracionadoEscolhido{1, itens, opcionais});
    }
    void deixa() { m_respostas.push_back(std::nullopt); }

    tables::FracionadoEscolhido TfrmVendaItemFracionado(QWidget *, bool preco_editavel, bool item_maior_valor,
                                                        bool setenta_pc_categoria_diferente,
                                                        const tables::ContextoPreco &contexto) override
    {
        pedidos << Pedido{preco_editavel, item_maior_valor, setenta_pc_categoria_diferente, contexto, false, {}};
        return proxima();
    }

    tables::FracionadoEscolhido TfrmVendaItemFracionadoTouch(QWidget *, bool item_maior_valor,
                                                             bool setenta_pc_categoria_diferente,
                                                             const QString &tipo_venda) override
    {
        pedidos << Pedido{false, item_maior_valor, setenta_pc_categoria_diferente, {}, true, tipo_venda};
        return proxima();
    }

private:
    tables::FracionadoEscolhido proxima()
    {
        if (m_respostas.empty())
            return {};
        const auto r = m_respostas.front();
        m_respostas.pop_front();
        return r.value_or(tables::FracionadoEscolhido{});
    }

    std::deque<std::optional<tables::FracionadoEscolhido>> m_respostas;
};

} // namespace testsupport

#pragma once
// Scripted fractional item composer for the table screens' tests: installs itself in place of the counter's
// composer, answers in turn with a flavour list (or leaves) and records how it was asked. Header only.
#include "tables/SeletoresItem.h"

#include <deque>
#include <optional>

namespace testsupport {

class ComposicaoFracionadoRoteirizada : public tables::ComposicaoFracionado {
public:
    ComposicaoFracionadoRoteirizada() { tables::instalaComposicaoFracionado(this); }
    ~ComposicaoFracionadoRoteirizada() override { tables::instalaComposicaoFracionado(nullptr); }

    // How the composer was asked, in order.
    struct Pedido {
        bool preco_editavel = false, item_maior_valor = false, setenta_pc = false;
        tables::ContextoPreco contexto;
    };
    QVector<Pedido> pedidos;

    // Answers in turn: confirmed with the flavours, or left. Without a scripted answer the composer is left.
    void confirma(const QVector<tables::ItemFracionado> &itens) { m_respostas.push_back(itens); }
    void deixa() { m_respostas.push_back(std::nullopt); }

    tables::FracionadoEscolhido TfrmVendaItemFracionado(QWidget *, bool preco_editavel, bool item_maior_valor,
                                                        bool setenta_pc_categoria_diferente,
                                                        const tables::ContextoPreco &contexto) override
    {
        pedidos << Pedido{preco_editavel, item_maior_valor, setenta_pc_categoria_diferente, contexto};
        tables::FracionadoEscolhido out;
        if (m_respostas.empty())
            return out;
        const auto r = m_respostas.front();
        m_respostas.pop_front();
        if (r) {
            out.Tag = 1;
            out.cdsItens = *r;
        }
        return out;
    }

private:
    std::deque<std::optional<QVector<tables::ItemFracionado>>> m_respostas;
};

} // namespace testsupport

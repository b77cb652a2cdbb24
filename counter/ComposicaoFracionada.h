#pragma once
// The state both fractional item composers share: the flavour list with its size, the product row being
// chosen, and the steps that fill it (the size, the price) and move flavours in and out of the list.
#include "core/Currency.h"
#include "core/Database.h"
#include "tables/SeletoresItem.h"

#include <QStringList>
#include <QVector>

class QWidget;

namespace counter {

class ComposicaoFracionada {
public:
    ComposicaoFracionada(bool item_maior_valor, bool setenta_pc);

    enum Estado { Fechado, Vazio, Aberto }; // no product list, a list without rows, a product chosen

    QVector<tables::ItemFracionado> cdsItens;
    QString tamanho;      // the composition's size code
    QString tamanho_desc; // and its name
    Estado estado = Fechado;
    tables::ItemFracionado produto; // the product row
    bool venda_tamanho = false;     // the product row is sold by size

    // Opens the product row of the session's company matching the condition on materiais m (its parameters
    // bound); Vazio when none.
    void abreProduto(const QString &condicao, const core::Params &params);
    // With a product sold by size: asks the size when the composition has none or no flavours yet, and sets
    // the size name and price. False, with the product closed, when a sized product got no size.
    bool escolheTamanho(QWidget *owner);
    // The happy-hour price of the sale kind, else (not sold by size, with the price-picker setting) the
    // picker's confirmed price. An empty kind applies neither.
    void aplicaPreco(QWidget *owner, const QString &tipo_venda);
    void fechaProduto();

    // Adds the open product as a flavour at the price with its observation, after the refusals (each shown;
    // false leaves the list unchanged). Does not share the prices.
    bool adiciona(core::Currency valor, const QString &observacao);
    // Two flavours at least, else the refusal is shown and false.
    bool podeConfirmar() const;
    // Shares the prices (and applies the 70% rule when on); clears the size of an empty list. Returns the
    // total to show.
    core::Currency rateia();

private:
    bool m_maiorValor, m_setentaPc, m_selecaoPrecos;
    bool m_flagRateio = false;
    core::Currency m_total;
    QString m_descricaoOld;
    QStringList m_nomesTamanho;
    QVector<core::Currency> m_precosTamanho;
};

} // namespace counter

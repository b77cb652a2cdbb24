#pragma once
// The size and price pickers of a product and the fractional item composer, as the table item screens open
// them. The counter subsystem implements them with its dialogs (TfrmVendaSelecaoTamanho, TfrmVendaSelecaoPreco,
// TfrmVendaItemFracionado) and app/ installs them at start-up; tests install testsupport::SeletoresItemRoteirizados.
#include "core/Currency.h"

#include <QString>
#include <QVector>

class QWidget;

namespace tables {

// What the caller reads back: the mark (1 confirmed, 0 left) and the chosen size letter.
struct TamanhoEscolhido {
    int Tag = 0;
    QString tamanho; // 'P', 'M', 'G', 'GG' or 'E'; empty unless confirmed
};

// The mark and the chosen price.
struct PrecoEscolhido {
    int Tag = 0;
    core::Currency valor; // above 0 when confirmed
};

class SeletorTamanho {
public:
    virtual ~SeletorTamanho() = default;
    // Shows the sizes of product id_material of the session's company, its default size preselected.
    // A product with no size row: "Produto não encontrado!" and core::Abort (the caller's step stops).
    virtual TamanhoEscolhido TfrmVendaSelecaoTamanho(QWidget *owner, int id_material) = 0;
};

class SeletorPreco {
public:
    virtual ~SeletorPreco() = default;
    // The product's prices above 0 ("A vista", "A prazo", "Atacado"). None: "Produto não encontrado!" and
    // core::Abort. Exactly one: confirmed with it, nothing shown. Several: shown, and the choice returned.
    virtual PrecoEscolhido TfrmVendaSelecaoPreco(QWidget *owner, int id_material) = 0;
};

// One flavour of a fractional item, as the composers hand it back (their list cdsItens).
struct ItemFracionado {
    int nro_item = 0;               // 1..N in list order
    int id_material = 0;
    core::Quantity quantidade;      // 1/N, three decimals
    QString descricao;
    core::Currency valor_unit;      // under the 70% rule, the adjusted price
    QString tamanho_desc;           // the composition's size name
    QString tamanho;                // 'P', 'M', 'G', 'GG', 'E'; empty when not sold by size
    core::Currency valor_fracionado; // the flavour's share of the item's price
    int cod_impressora = 0;         // production printer (mat_021)
    QString observacao;
    QString cod_ref;                // mat_004
    int id_categoria = 0;
    core::Currency valor_unit_ref;  // the unit price as chosen (happy hour, price picker, size)
    bool b_70pc_valor_unit = false; // valor_unit was set by the 70% rule
};

// Where the keyboard composer takes a product's price from: the happy-hour price of the context's sale
// kind, else the price picker (shown only with more than one price, taken only when confirmed). With no
// context neither applies.
struct ContextoPreco {
    enum Tela { Nenhuma, MapaMesas, Delivery, Balcao };
    Tela tela = Nenhuma;
    QString tipo_venda; // the map's sale kind ('M', 'C', ...); the delivery is 'D', the counter 'B'

    static ContextoPreco mapa(const QString &tipo) { return {MapaMesas, tipo}; }
    static ContextoPreco delivery() { return {Delivery, QStringLiteral("D")}; }
    static ContextoPreco balcao() { return {Balcao, QStringLiteral("B")}; }
};

// An optional of one flavour (the touch composer's cdsVendaItemOpcional): id_venda and id_vendaitem both
// hold the flavour's nro_item.
struct OpcionalFracionado {
    int id_venda = 0;
    int id_vendaitem = 0;
    int id_empresa = 0;
    int id_opcional = 0;
    core::Currency valor;
    QString descricao;
    int tipo = 0;
};

// A composer's outcome: the mark (1 confirmed, 0 left) and, when confirmed, the flavours (and, from the
// touch composer, their optionals).
struct FracionadoEscolhido {
    int Tag = 0;
    QVector<ItemFracionado> cdsItens;
    QVector<OpcionalFracionado> cdsVendaItemOpcional;
};

class ComposicaoFracionado {
public:
    virtual ~ComposicaoFracionado() = default;
    // Shows the keyboard composer of a fractional item (two to four flavours) with the caller's rules.
    virtual FracionadoEscolhido TfrmVendaItemFracionado(QWidget *owner, bool preco_editavel, bool item_maior_valor,
                                                        bool setenta_pc_categoria_diferente,
                                                        const ContextoPreco &contexto) = 0;
};

class ComposicaoFracionadoTouch {
public:
    virtual ~ComposicaoFracionadoTouch() = default;
    // Shows the touch composer; tipo_venda is the sale kind of its happy-hour prices ('M' from the table
    // screens, 'B' from the touch counter).
    virtual FracionadoEscolhido TfrmVendaItemFracionadoTouch(QWidget *owner, bool item_maior_valor,
                                                             bool setenta_pc_categoria_diferente,
                                                             const QString &tipo_venda) = 0;
};

// The installed pickers. Until one is installed, a stand-in tells that the option is not available in
// this build and stops the caller's step (core::Abort).
SeletorTamanho &seletorTamanho();
SeletorPreco &seletorPreco();
ComposicaoFracionado &composicaoFracionado();
ComposicaoFracionadoTouch &composicaoFracionadoTouch();
// Installs a picker; nullptr restores the stand-in. The caller keeps ownership.
void instalaSeletorTamanho(SeletorTamanho *s);
void instalaSeletorPreco(SeletorPreco *s);
void instalaComposicaoFracionado(ComposicaoFracionado *c);
void instalaComposicaoFracionadoTouch(ComposicaoFracionadoTouch *c);

} // namespace tables

#pragma once
// The size and price pickers of a product, as the table item screens open them. The counter subsystem
// implements them with its dialogs (TfrmVendaSelecaoTamanho, TfrmVendaSelecaoPreco) and app/ installs them
// at start-up; tests install testsupport::SeletoresItemRoteirizados.
#include "core/Currency.h"

#include <QString>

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

// The installed pickers. Until one is installed, a stand-in tells that the option is not available in
// this build and stops the caller's step (core::Abort).
SeletorTamanho &seletorTamanho();
SeletorPreco &seletorPreco();
// Installs a picker; nullptr restores the stand-in. The caller keeps ownership.
void instalaSeletorTamanho(SeletorTamanho *s);
void instalaSeletorPreco(SeletorPreco *s);

} // namespace tables

/*
 * Takes a hand-typed weight, subtracts the product's stored tare and prices the rest per kilo. The
 * constructor builds the boxes and reads price and tare once; leaving the weight box or pressing
 * confirm recalculates from them. Confirmation checks weight, price and total in turn, and only
 * when all pass does it set Tag to 1 and accept. The results are stored on every calculation, so
 * they count only after Tag has been read.
 */
#include "counter/uVendabalcaotouchbalanca.h"

#include "core/AppContext.h"
#include "core/CampoNumero.h"
#include "core/Database.h"
#include "core/Dialogs.h"
#include "core/Projeto.h"
#include "core/TecladoTouch.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>

namespace counter {

using namespace core;

TfrmVendabalcaotouchbalanca::TfrmVendabalcaotouchbalanca(QWidget *owner, int id_produto) : TfrmModelo(owner)
{
    setWindowTitle(QStringLiteral("VANTORA - PESO BALANÇA"));
    auto *linha = new QHBoxLayout(pnPrincipal);
    auto *campos = new QFormLayout;
    // Read-only boxes also refuse focus, so the weight box is the one text box that the keyboard
    // can reach.
    auto novo = [this, campos](const char *nome, const QString &rotulo, bool leitura) {
        auto *ed = new QLineEdit(pnPrincipal);
        ed->setObjectName(QLatin1String(nome));
        ed->setReadOnly(leitura);
        ed->setAlignment(Qt::AlignRight);
        if (leitura)
            ed->setFocusPolicy(Qt::NoFocus);
        campos->addRow(rotulo, ed);
        return ed;
    };
    edPrecoKg = novo("edPrecoKg", QStringLiteral("Preço por kg:"), true);
    edTara = novo("edTara", QStringLiteral("Tara:"), true);
    edPeso = novo("edPeso", QStringLiteral("Peso:"), false);
    edTotal = novo("edTotal", QStringLiteral("Valor a pagar:"), true);
    linha->addLayout(campos, 1);
    teclado = new TecladoNumerico(pnPrincipal);
    linha->addWidget(teclado);
    btCancelar = novoBotao("btCancelar", QStringLiteral("Cancelar"));
    btConfirma = novoBotao("btConfirma", QStringLiteral("Confirma"));
    conecta(btConfirma, this, &TfrmVendabalcaotouchbalanca::btConfirmaClick);
    connect(btCancelar, &QPushButton::clicked, this, [this] {
        Tag = 0;
        reject();
    });
    // Reading the weight can throw on text that is not a number, and Qt does not support
    // exceptions leaving a slot, hence the guarded wrapper.
    connect(edPeso, &QLineEdit::editingFinished, this, [this] { guarded([this] { calculo_balanca(); }); });
    teclas()->enterComoTab = true;

    const Result r = conexao().exec(QStringLiteral("select mat_001, mat_003, mat_004, mat_008, tara_balanca from materiais "
                                                   "where mat_001 = :id and sit_001 = 4 and emp_001 = :emp"),
                                    Params{{QStringLiteral("id"), id_produto}, {QStringLiteral("emp"), RecProj().iEmp}});
    // With no matching product, price and tare keep their initial values and the form still opens;
    // confirming a valid weight then stops at the price check.
    if (!r.isEmpty()) {
        m_preco = r.field(0, QStringLiteral("mat_008")).asCurrency();
        m_tara = r.field(0, QStringLiteral("tara_balanca")).asQuantity();
    }
    edPrecoKg->setText(m_preco.toBr(2, false));
    edTara->setText(m_tara.toBr(3));
}

void TfrmVendabalcaotouchbalanca::showEvent(QShowEvent *ev)
{
    // The base handler runs first so that the focus set here is the one that remains.
    TfrmModelo::showEvent(ev);
    edPeso->setFocus();
}

Quantity TfrmVendabalcaotouchbalanca::peso() const
{
    // The pad's "." is its decimal key ("1.250" is one kilo and a quarter); an empty box, zero or a minus
    // reads as what it is, refused on confirmation with the weight message.
    QString texto = edPeso->text();
    texto.replace(QLatin1Char('.'), QLatin1Char(','));
    return leQuantidade(texto, QStringLiteral("Peso"), FormatoNumero::quantidade(3).comSinal().aceitaVazio(), edPeso);
}

// A weight of 1,250 with a tare of 0,050 at 20,00 per kilo gives quantidade 1,200 and resultado
// 24,00. A weight below the tare gives negative values, shown as they are until confirmation.
void TfrmVendabalcaotouchbalanca::calculo_balanca()
{
    quantidade = peso() - m_tara;
    resultado = quantidade * m_preco;
    edTotal->setText(resultado.toBr(2, false));
}

void TfrmVendabalcaotouchbalanca::recusa(const QString &texto, bool limpaPeso)
{
    aviso(texto, QStringLiteral("Alerta"));
    if (limpaPeso)
        edPeso->clear();
    edPeso->setFocus();
    // Throwing ends the caller's work as well, which is why the checks in btConfirmaClick need no
    // return after a refusal.
    throw Abort();
}

void TfrmVendabalcaotouchbalanca::btConfirmaClick()
{
    // Calculated again so that the accepted result matches the text now in the box, whatever the
    // last recalculation saw.
    calculo_balanca();
    if (peso() <= Quantity())
        recusa(QStringLiteral("VALOR DO PESO NÃO PODE SER 0, POR FAVOR INFORME CORRETAMENTE O VALOR DO PESO!"), true);
    if (m_preco <= Currency())
        recusa(QStringLiteral("VALOR DO PRODUTO NÃO PODE SER 0, POR FAVOR INFORME CORRETAMENTE O VALOR DO PRODUTO!"));
    // Weight and price are above zero by now, so what is left to catch is mainly a tare that uses
    // up the weight: 0,040 typed with a tare of 0,050 lands here.
    if (resultado <= Currency())
        recusa(QStringLiteral("VALOR DO TOTAL NÃO PODE SER 0, POR FAVOR INFORME CORRETAMENTE O VALOR DO TOTAL, "
                              "VERIFIQUE SE O VALOR DO PESO É MAIOR QUE O DA TARA!"));
    Tag = 1;
    accept();
}

} // namespace counter

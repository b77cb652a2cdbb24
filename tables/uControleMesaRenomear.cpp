/*
 * Edits the free title of one sale in a small modal form. The constructor builds the fields, wires
 * the buttons and keys, and reads the sale of the current company once; saving writes the title
 * back to the same row and accepts, and cancelling rejects without touching the database. The sale
 * id kept at construction is the only state shared between loading and saving.
 */
#include "tables/uControleMesaRenomear.h"

#include "core/AppContext.h"
#include "core/Database.h"
#include "core/Projeto.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace tables {

using namespace core;

TfrmControleMesaRenomear::TfrmControleMesaRenomear(QWidget *owner, int id_venda) : TfrmModelo(owner), m_idVenda(id_venda)
{
    setWindowTitle(QStringLiteral("Controle de mesa - Renomear"));
    auto *raiz = new QVBoxLayout(pnPrincipal);
    auto *box = new QGroupBox(pnPrincipal);
    auto *form = new QFormLayout(box);
    lbNumero = new QLabel(box);
    lbStatus = new QLabel(box);
    lbValor = new QLabel(box);
    form->addRow(QStringLiteral("Mesa"), lbNumero);
    form->addRow(QStringLiteral("Status"), lbStatus);
    form->addRow(QStringLiteral("Valor"), lbValor);
    raiz->addWidget(box);
    edNomeMesa = new QLineEdit(pnPrincipal);
    edNomeMesa->setObjectName(QStringLiteral("edNomeMesa"));
    edNomeMesa->setMaxLength(200);
    auto *titulo = new QFormLayout;
    titulo->addRow(QStringLiteral("Título"), edNomeMesa);
    raiz->addLayout(titulo);

    btSalvar = novoBotao("btSalvar", QStringLiteral("Salvar"));
    btCancelar = novoBotao("btCancelar", QStringLiteral("Cancelar"));
    conecta(btSalvar, this, &TfrmControleMesaRenomear::btSalvarClick);
    conecta(btCancelar, this, &TfrmControleMesaRenomear::btCancelarClick);
    // Runs ahead of the form's own key handling: Enter saves and Escape cancels from whichever
    // field has the focus. Returning true marks the key as consumed, so it is not handled a second
    // time.
    teclas()->antes = [this](QWidget *, QKeyEvent *ev) {
        if (ev->key() == Qt::Key_Return || ev->key() == Qt::Key_Enter) {
            btSalvar->click();
            return true;
        }
        if (ev->key() == Qt::Key_Escape) {
            btCancelar->click();
            return true;
        }
        return false;
    };

    // A comanda has no table: the box stays empty, and its title is still saved.
    const Result r = conexao().exec(
        QStringLiteral("select m.mes_003 as nro_mesa, v.ven_001 as id_venda, coalesce(v.ven_009, 0) as valor_venda, "
                       "fn_situacoes(v.sit_001) as desc_status, v.ven_027 as obs_mesa from venda v "
                       "join mesa m on m.mes_001 = v.ven_025 and m.emp_001 = v.emp_001 "
                       "where v.ven_001 = :venda and v.emp_001 = :emp"),
        Params{{QStringLiteral("venda"), id_venda}, {QStringLiteral("emp"), RecProj().iEmp}});
    // The inner join yields a row only when ven_025 matches a table of the same company. A null
    // sale value has already become 0 in the query, so the label still gets an amount.
    if (!r.isEmpty()) {
        lbNumero->setText(r.field(0, QStringLiteral("nro_mesa")).asString());
        lbStatus->setText(r.field(0, QStringLiteral("desc_status")).asString());
        lbValor->setText(r.field(0, QStringLiteral("valor_venda")).asCurrency().toBr(2));
        edNomeMesa->setText(r.field(0, QStringLiteral("obs_mesa")).asString());
    } else {
        // Second read by sale id alone, for sales the join left out. If this finds nothing either,
        // the editor simply stays empty.
        const Result t = conexao().exec(QStringLiteral("select ven_027 from venda where ven_001 = :venda and emp_001 = :emp"),
                                        Params{{QStringLiteral("venda"), id_venda}, {QStringLiteral("emp"), RecProj().iEmp}});
        if (!t.isEmpty())
            edNomeMesa->setText(t.field(0, 0).asString());
    }
}

// The base class handles the event first; the focus is set afterwards so that typing goes straight
// into the title.
void TfrmControleMesaRenomear::showEvent(QShowEvent *ev)
{
    TfrmModelo::showEvent(ev);
    edNomeMesa->setFocus();
}

// Stores the trimmed title and closes: "  Festa  " is saved as "Festa", and blanks alone become an
// empty title.
void TfrmControleMesaRenomear::btSalvarClick()
{
    // Bound as typed (quotes included); an empty editor stores an empty title, not null.
    QString titulo = edNomeMesa->text().trimmed();
    if (titulo.isNull())
        titulo = QStringLiteral("");
    conexao().exec(QStringLiteral("update venda set ven_027 = :titulo where ven_001 = :venda and emp_001 = :emp"),
                   Params{{QStringLiteral("titulo"), titulo},
                          {QStringLiteral("venda"), m_idVenda},
                          {QStringLiteral("emp"), RecProj().iEmp}});
    accept();
}

void TfrmControleMesaRenomear::btCancelarClick()
{
    reject();
}

} // namespace tables

/*
 * Looks up one sale by table or comanda number, lets its people and couvert counts be corrected,
 * and stores them on the sale row. The constructor runs the first lookup itself, and leaving the
 * number field repeats it. The sale found is kept in qrVenda, which "Confirma" checks and then
 * uses as the key of its update. The caller reads the outcome from Tag and venda_retorno: 1 with
 * the sale id after a confirmed write, 0 and 0 after "Cancelar".
 */
#include "tables/uFechamentoMesaComanda.h"

#include "core/AppContext.h"
#include "core/Database.h"
#include "core/Dialogs.h"
#include "core/Projeto.h"
#include "core/uPadrao.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace tables {

TfrmFechamentoMesaComanda::TfrmFechamentoMesaComanda(QWidget *owner, int nro_mesa, const QString &tipo_venda, int iFimComanda)
    : TfrmModelo(owner)
{
    setWindowTitle(QStringLiteral("FECHAMENTO MESA / COMANDA "));
    auto *raiz = new QVBoxLayout(pnPrincipal);
    auto *tipo = new QGroupBox(pnPrincipal);
    auto *ht = new QHBoxLayout(tipo);
    rbMesa = new QRadioButton(QStringLiteral("Mesa"), tipo);
    rbComanda = new QRadioButton(QStringLiteral("Comanda"), tipo);
    ht->addWidget(rbMesa);
    ht->addWidget(rbComanda);
    (tipo_venda.toUpper() == QLatin1String("M") ? rbMesa : rbComanda)->setChecked(true);
    // The group is locked, so the type chosen from tipo_venda holds for the whole life of the
    // dialog. "M" or "m" means table and any other text means comanda; the lookup reads it back
    // from rbComanda.
    tipo->setEnabled(false);
    raiz->addWidget(tipo);

    auto *form = new QFormLayout;
    edMesaComanda = new QSpinBox(pnPrincipal);
    edMesaComanda->setObjectName(QStringLiteral("edMesaComanda"));
    // The range must be set before setValue below, because a spin box clamps to its range and
    // starts with a maximum of 99: number 150 would become 99. A negative iFimComanda gives the
    // range 0 to 0.
    edMesaComanda->setRange(0, qMax(0, iFimComanda));
    form->addRow(QStringLiteral("Número"), edMesaComanda);
    auto edicao = [&](const char *nome) {
        auto *e = new QLineEdit(pnPrincipal);
        e->setObjectName(QLatin1String(nome));
        // The validator lets a minus sign through, so negative counts are turned away later by
        // validaCouvert.
        e->setValidator(new QIntValidator(-999, 999, e));
        return e;
    };
    edPessoas = new core::CampoNumero(pnPrincipal, QStringLiteral("Clientes à Mesa"), core::TipoNumero::Quantidade, 0);
    edPessoas->setObjectName(QStringLiteral("edPessoas"));
    edPessoas->setMaximo(core::Currency::fromInt(999));
    // Empty is accepted because "Confirma" turns it into one person. The field stays disabled
    // until a lookup finds a sale.
    edPessoas->setAceitaVazio(true);
    edPessoas->setEnabled(false);
    form->addRow(QStringLiteral("Clientes à Mesa"), edPessoas);
    raiz->addLayout(form);
    auto *couvert = new QGroupBox(QStringLiteral("Couvert Artístico"), pnPrincipal);
    auto *fc = new QFormLayout(couvert);
    edCouvertM = edicao("edCouvertM");
    edCouvertF = edicao("edCouvertF");
    fc->addRow(QStringLiteral("Masculino"), edCouvertM);
    fc->addRow(QStringLiteral("Feminino"), edCouvertF);
    raiz->addWidget(couvert);

    btConfirma = novoBotao("btConfirma", QStringLiteral("Confirma"));
    btCancelar = novoBotao("btCancelar", QStringLiteral("Cancelar"));
    core::conecta(btConfirma, this, &TfrmFechamentoMesaComanda::btConfirmaClick);
    core::conecta(btCancelar, this, &TfrmFechamentoMesaComanda::btCancelarClick);
    connect(edMesaComanda, &QSpinBox::editingFinished, this, [this] { core::guarded([this] { edMesaComandaExit(); }); });
    connect(edCouvertM, &QLineEdit::editingFinished, this, [this] { core::guarded([this] { edCouvertMExit(); }); });
    connect(edCouvertF, &QLineEdit::editingFinished, this, [this] { core::guarded([this] { edCouvertFExit(); }); });

    edMesaComanda->setValue(nro_mesa);
    // setValue does not emit editingFinished, so the first lookup is called by hand. It needs the
    // fields created above, which it fills.
    edMesaComandaExit();
    edMesaComanda->selectAll();
}

void TfrmFechamentoMesaComanda::showEvent(QShowEvent *ev)
{
    TfrmModelo::showEvent(ev);
    edMesaComanda->setFocus();
}

// One query serves both types: the number that does not apply is passed as 0. Comanda 15 runs with
// nro_mesa 0 and comanda 15, table 7 with nro_mesa 7 and comanda 0. The test ven_026 > 0 keeps
// that 0 from matching sales without a comanda number, and the left join keeps comanda sales that
// have no table. Only the first row is used.
void TfrmFechamentoMesaComanda::edMesaComandaExit()
{
    if (edMesaComanda->text().trimmed().isEmpty())
        return;
    const int numero = edMesaComanda->value();
    const bool comanda = rbComanda->isChecked();
    const core::Result r = core::conexao().exec(QStringLiteral(
        "select v.ven_001, coalesce(v.nro_pessoas, 0) as nro_pessoas, coalesce(v.nro_couvert_m, 0) as nro_couvert_m, "
        "  coalesce(v.nro_couvert_f, 0) as nro_couvert_f "
        "from venda v left join mesa m on m.mes_001 = v.ven_025 and m.emp_001 = v.emp_001 "
        "where v.emp_001 = :emp and v.sit_001 in (8, 21) and "
        "  ((m.sit_001 in (4, 19) and m.mes_003 = :nro_mesa) or (v.ven_026 = :comanda and v.ven_026 > 0)) "
        "order by m.mes_003"),
        core::Params{{QStringLiteral("emp"), core::RecProj().iEmp},
                     {QStringLiteral("nro_mesa"), comanda ? 0 : numero},
                     {QStringLiteral("comanda"), comanda ? numero : 0}});
    if (r.isEmpty()) {
        // Forgetting the previous sale here keeps "Confirma" from writing to it after a failed
        // lookup.
        qrVenda = 0;
        venda_retorno = 0;
        edPessoas->setEnabled(false);
        core::informacao(QStringLiteral("Mesa/Venda não encontrada!"));
        return;
    }
    // The counts typed before a new lookup are dropped.
    qrVenda = r.field(0, QStringLiteral("ven_001")).asInt();
    edPessoas->setText(QString::number(r.field(0, QStringLiteral("nro_pessoas")).asInt()));
    edCouvertM->setText(QString::number(r.field(0, QStringLiteral("nro_couvert_m")).asInt()));
    edCouvertF->setText(QString::number(r.field(0, QStringLiteral("nro_couvert_f")).asInt()));
    edPessoas->setEnabled(true);
    edPessoas->selectAll();
}

// Returns true for zero or more; an empty text reads as 0 and passes. For -5 the text becomes "0",
// the field gets the focus and the message is shown. The text is reset before the message, so if
// the box takes the focus and editingFinished fires again, the check passes instead of repeating
// the warning.
bool TfrmFechamentoMesaComanda::validaCouvert(QLineEdit *ed, const QString &mensagem)
{
    if (ed->text().toInt() >= 0)
        return true;
    ed->setText(QStringLiteral("0"));
    ed->setFocus();
    core::aviso(mensagem);
    return false;
}

void TfrmFechamentoMesaComanda::edCouvertMExit()
{
    validaCouvert(edCouvertM, QStringLiteral("Número inválido para couvert masculino, por favor informe um número válido!"));
}

void TfrmFechamentoMesaComanda::edCouvertFExit()
{
    if (validaCouvert(edCouvertF, QStringLiteral("Número inválido para couvert feminino, por favor informe um número válido!")))
        btConfirma->setFocus();
}

// Checks run in order: a sale, at least one counted item, then the couvert fields. The number of
// people is read before the update, so a text refused there leaves the row untouched. Its value is
// in cents: 4 people give 400 / 100 = 4.
void TfrmFechamentoMesaComanda::btConfirmaClick()
{
    if (qrVenda == 0) {
        venda_retorno = 0;
        core::informacao(QStringLiteral("Mesa/Venda não encontrada!"));
        return;
    }
    core::Connection &c = core::conexao();
    const int emp = core::RecProj().iEmp;
    // count returns one row even when nothing matches, so field(0, 0) exists for a sale without
    // items.
    const int itens = c.exec(QStringLiteral("select count(1) from vendaitem where ven_001 = :v and emp_001 = :emp "
                                            "and sit_001 not in (0, 1, 2, 3)"),
                             core::Params{{QStringLiteral("v"), qrVenda}, {QStringLiteral("emp"), emp}})
                          .field(0, 0)
                          .asInt();
    if (itens == 0) {
        venda_retorno = 0;
        core::informacao(QStringLiteral("Esta venda não possui itens!"));
        return;
    }
    // Checked again because the update reads the texts directly. The first bad field stops the
    // test, so only one message appears.
    if (!validaCouvert(edCouvertM, QStringLiteral("Número inválido para couvert masculino, por favor informe um número válido!"))
        || !validaCouvert(edCouvertF, QStringLiteral("Número inválido para couvert feminino, por favor informe um número válido!")))
        return;
    // Empty or 0 is one person.
    const int pessoas = int(qMax<int64_t>(1, edPessoas->valor().cents() / 100));
    c.exec(QStringLiteral("update venda set nro_pessoas = :p, nro_couvert_m = :m, nro_couvert_f = :f where ven_001 = :v and emp_001 = :emp"),
           core::Params{{QStringLiteral("p"), pessoas},
                        {QStringLiteral("m"), edCouvertM->text().toInt()},
                        {QStringLiteral("f"), edCouvertF->text().toInt()},
                        {QStringLiteral("v"), qrVenda},
                        {QStringLiteral("emp"), emp}});
    // Set only after the update, so a returned id means the counts were written.
    venda_retorno = qrVenda;
    Tag = 1;
    accept();
}

void TfrmFechamentoMesaComanda::btCancelarClick()
{
    Tag = 0;
    venda_retorno = 0;
    reject();
}

} // namespace tables

/*
 * Edits a payment condition together with its instalment rows and defines the list that opens this
 * form. The grid is not bound to the record: it is filled from the table when values load outside
 * editing, or rebuilt from the typed number, period and down payment by the generate button.
 * Saving runs inside one transaction, where the hook before the post compares the grid with the
 * record, reads the days back and replaces the stored rows. An Abort thrown at any of these checks
 * stops the save.
 */
#include "registers/uCondicaoPagamento.h"

#include "core/CampoNumero.h"
#include "core/Funcao_DB.h"
#include "core/Projeto.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QVBoxLayout>

namespace registers {

using namespace core;

// With 3 instalments and a period of 30, the result is 30, 60, 90 without a down payment and 0,
// 30, 60 with one, as the first instalment then falls due at once. A count of zero gives an empty
// list.
QList<int> DiasParcelas(int numero_parcelas, int periodicidade, bool possui_entrada)
{
    QList<int> dias;
    for (int i = 1; i <= numero_parcelas; ++i)
        dias << (possui_entrada ? (i - 1) : i) * periodicidade;
    return dias;
}

TfrmDetalheCondicaoPagamento::TfrmDetalheCondicaoPagamento(QWidget *owner, int id_condicao)
    : TfrmCadastroRegras(owner, QStringLiteral("id_condicaopagamento"), QStringLiteral("id_situacao"), id_condicao, true,
                         true, true)
{
    setWindowTitle(QStringLiteral("Condição de Pagamento"));
    DefineCadastro(QStringLiteral("select * from condicaopagamento where id_condicaopagamento = :id_condicaopagamento "
                                  "and id_empresa = :id_empresa"),
                   QStringLiteral("condicaopagamento"), QStringLiteral("id_empresa"));
    auto *layout = new QVBoxLayout(pnPrincipal);
    auto *form = new QFormLayout;
    layout->addLayout(form);
    edCodigo = new QLineEdit(pnPrincipal);
    edDescricao = new QLineEdit(pnPrincipal);
    edDescricao->setMaxLength(100);
    edNumeroParcelas = new QLineEdit(pnPrincipal);
    edPeriodicidade = new QLineEdit(pnPrincipal);
    ckEntrada = new QCheckBox(QStringLiteral("Parcelamento com entrada?"), pnPrincipal);
    cbStatus = comboStatus(pnPrincipal);
    auto *lbDescricao = new QLabel(QStringLiteral("Descrição"), pnPrincipal);
    form->addRow(QStringLiteral("Código"), edCodigo);
    form->addRow(lbDescricao, edDescricao);
    form->addRow(QStringLiteral("Número de parcelas"), edNumeroParcelas);
    form->addRow(QStringLiteral("Periodicidade em dias para venc."), edPeriodicidade);
    form->addRow(QString(), ckEntrada);
    form->addRow(QStringLiteral("Status"), cbStatus);
    Campo_Obrigatorio({lbDescricao});
    btGerarParcelas = new QPushButton(QStringLiteral("Gerar parcelas"), pnPrincipal);
    // In a Qt dialog, Enter can press an auto-default button. With this off, Enter typed in a
    // field does not rebuild the grid and discard typed days.
    btGerarParcelas->setAutoDefault(false);
    gdParcelas = new QTableWidget(0, 2, pnPrincipal);
    gdParcelas->setHorizontalHeaderLabels({QStringLiteral("Parcela"), QStringLiteral("Dias de prazo")});
    gdParcelas->verticalHeader()->hide();
    layout->addWidget(btGerarParcelas);
    layout->addWidget(gdParcelas);

    Vincula(edCodigo, QStringLiteral("id_condicaopagamento"));
    Vincula(edDescricao, QStringLiteral("descricao"), QStringLiteral("Descrição"), true);
    Vincula(edNumeroParcelas, QStringLiteral("numero_parcelas"), QStringLiteral("Número de parcelas"), true);
    Vincula(edPeriodicidade, QStringLiteral("periodicidade"), QStringLiteral("Periodicidade em dias para venc."));
    Vincula(ckEntrada, QStringLiteral("possui_entrada"));
    Vincula(cbStatus, QStringLiteral("id_situacao"), QStringLiteral("Status"), true);
    edCodigo->setReadOnly(true);
    conecta(btGerarParcelas, this, &TfrmDetalheCondicaoPagamento::btGerarParcelasClick);
    // The stored rows are read only outside editing, so values loaded while the record is being
    // edited do not overwrite generated or typed days. For a new record qrCadastroNewRecord
    // empties the grid itself.
    connect(&qrCadastro, &RegistroTabela::valoresCarregados, this, [this] {
        if (!qrCadastro.editando())
            CarregaParcelas();
    });
    // Stays after the widgets are created, because AplicaEstado uses the button and the grid.
    AcompanhaEstado();
}

// With these defaults, generating gives a single instalment of 30 days. The grid is emptied so
// that rows of the condition shown before are not saved under the new code; the save is then
// refused until instalments are generated.
void TfrmDetalheCondicaoPagamento::qrCadastroNewRecord()
{
    qrCadastro.setValue(QStringLiteral("id_condicaopagamento"),
                        NovoId(QStringLiteral("condicaopagamento"), QStringLiteral("id_condicaopagamento"), RecProj().iEmp,
                               QStringLiteral("id_empresa")));
    qrCadastro.setValue(QStringLiteral("id_situacao"), 4);
    qrCadastro.setValue(QStringLiteral("numero_parcelas"), 1);
    qrCadastro.setValue(QStringLiteral("periodicidade"), 30);
    qrCadastro.setValue(QStringLiteral("periodicidade_inicio"), 0);
    qrCadastro.setValue(QStringLiteral("possui_entrada"), false);
    gdParcelas->setRowCount(0);
}

// Outside editing the days can be read but not changed. The number column stays locked even while
// editing, through the flags of its own items.
void TfrmDetalheCondicaoPagamento::AplicaEstado()
{
    const bool editando = qrCadastro.editando();
    btGerarParcelas->setEnabled(editando);
    gdParcelas->setEditTriggers(editando ? QAbstractItemView::AllEditTriggers : QAbstractItemView::NoEditTriggers);
}

void TfrmDetalheCondicaoPagamento::CarregaParcelas()
{
    gdParcelas->setRowCount(0);
    const Result r = conexao().exec(QStringLiteral("select nro_parcela, dias_prazo from condicaopagamentoparcela "
                                                   "where id_condicaopagamento = :id and id_empresa = :emp "
                                                   "order by nro_parcela"),
                                    Params{{QStringLiteral("id"), qrCadastro.asInt(QStringLiteral("id_condicaopagamento"))},
                                           {QStringLiteral("emp"), RecProj().iEmp}});
    gdParcelas->setRowCount(r.rowCount());
    for (int i = 0; i < r.rowCount(); ++i) {
        auto *nro = new QTableWidgetItem(r.field(i, 0).asString());
        // The number is not editable because GravaParcelas numbers the rows by their position and
        // never reads this cell.
        nro->setFlags(nro->flags() & ~Qt::ItemIsEditable);
        gdParcelas->setItem(i, 0, nro);
        gdParcelas->setItem(i, 1, new QTableWidgetItem(r.field(i, 1).asString()));
    }
}

// Works from the text in the fields, so values not yet saved count. The whole grid is replaced,
// including days changed by hand. Zero passes both checks: zero instalments empty the grid, which
// the save later refuses, and a period of zero gives every instalment 0 days.
void TfrmDetalheCondicaoPagamento::btGerarParcelasClick()
{
    if (!qrCadastro.editando())
        return;
    bool okN = false, okP = false;
    const int n = edNumeroParcelas->text().trimmed().toInt(&okN);
    const int p = edPeriodicidade->text().trimmed().toInt(&okP);
    if (!okN || n < 0) {
        informacao(QStringLiteral("Número de parcelas inválido!"));
        edNumeroParcelas->setFocus();
        return;
    }
    if (!okP || p < 0) {
        informacao(QStringLiteral("Periodicidade inválida!"));
        edPeriodicidade->setFocus();
        return;
    }
    const QList<int> dias = DiasParcelas(n, p, ckEntrada->isChecked());
    gdParcelas->setRowCount(0);
    gdParcelas->setRowCount(dias.size());
    for (int i = 0; i < dias.size(); ++i) {
        auto *nro = new QTableWidgetItem(QString::number(i + 1));
        nro->setFlags(nro->flags() & ~Qt::ItemIsEditable);
        gdParcelas->setItem(i, 0, nro);
        gdParcelas->setItem(i, 1, new QTableWidgetItem(QString::number(dias[i])));
    }
}

// The grid must agree with the record before anything is written. If 3 rows were generated and the
// number is then changed to 4, the save stops here until the rows are generated again.
void TfrmDetalheCondicaoPagamento::qrCadastroBeforePost()
{
    TfrmModeloCadastroSimples::qrCadastroBeforePost();
    if (gdParcelas->rowCount() == 0) {
        informacao(QStringLiteral("Não foram informadas as parcelas da condição de pagamento!"));
        throw Abort();
    }
    if (gdParcelas->rowCount() != qrCadastro.asInt(QStringLiteral("numero_parcelas"))) {
        informacao(QStringLiteral("A quantidade de parcelas informada é diferente das pasrcelas geradas!"));
        edNumeroParcelas->setFocus();
        throw Abort();
    }
    // This column has no field on the form, so a null in a loaded record can only be filled here.
    if (qrCadastro.value(QStringLiteral("periodicidade_inicio")).isNull())
        qrCadastro.setValue(QStringLiteral("periodicidade_inicio"), 0);
    // All days are read before GravaParcelas deletes the old rows, so an invalid cell stops the
    // save with the table untouched.
    const QList<int> dias = DiasDigitados();
    // In the save's transaction, before the condition's row: a failure leaves the record being edited.
    GravaParcelas(dias);
}

QList<int> TfrmDetalheCondicaoPagamento::DiasDigitados()
{
    QList<int> dias;
    for (int i = 0; i < gdParcelas->rowCount(); ++i) {
        const std::optional<Currency> d = leCelula(gdParcelas, i, 1, QStringLiteral("Dias de prazo"), FormatoNumero::quantidade(0));
        if (!d)
            throw Abort();
        // The format allows no decimals, so the division loses nothing: 30 days arrive as 3000
        // cents and become 30.
        dias << int(d->cents() / 100);
    }
    return dias;
}

// Deletes and reinserts instead of updating, so going from 5 instalments to 3 leaves no rows 4 and
// 5 behind. Between the delete and the last insert the plan is incomplete, which is why this must
// run in the save's transaction.
void TfrmDetalheCondicaoPagamento::GravaParcelas(const QList<int> &dias)
{
    const Params chave{{QStringLiteral("id"), qrCadastro.asInt(QStringLiteral("id_condicaopagamento"))},
                       {QStringLiteral("emp"), RecProj().iEmp}};
    conexao().exec(QStringLiteral("delete from condicaopagamentoparcela where id_condicaopagamento = :id "
                                  "and id_empresa = :emp"),
                   chave);
    for (int i = 0; i < dias.size(); ++i) {
        // Each row starts from a fresh copy of the key, so the number and days of earlier rows do
        // not pile up in the parameters.
        Params p = chave;
        p.append({QStringLiteral("nro"), i + 1});
        p.append({QStringLiteral("dias"), dias[i]});
        conexao().exec(QStringLiteral("insert into condicaopagamentoparcela (id_condicaopagamento, id_empresa, "
                                      "nro_parcela, dias_prazo) values (:id, :emp, :nro, :dias)"),
                       p);
    }
}

void TfrmDetalheCondicaoPagamento::btSalvarClick()
{
    // The condition and its instalments are written together or not at all.
    SalvaEmTransacao(*this, [this] { TfrmCadastroRegras::btSalvarClick(); });
}

// The lambda lets the base list create the edit form for a given id; the unique_ptr hands
// ownership of the form to the caller.
TfrmConsCondicaoPagamento::TfrmConsCondicaoPagamento(QWidget *owner, const ListaTabelaUnica &lista)
    : TfrmConsCadastro(owner, lista, QStringLiteral("Condições de Pagamento"), QStringLiteral("id_condicaopagamento"),
                       [](QWidget *o, int id) { return std::make_unique<TfrmDetalheCondicaoPagamento>(o, id); })
{
}

} // namespace registers

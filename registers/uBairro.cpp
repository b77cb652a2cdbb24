/*
 * Edits and lists rows of the bairro table, which belong to one company. The list hands the form
 * the id of the selected row, or 0 for a new one, and the form works on its row through
 * qrCadastro, whose columns are bound to the boxes by name. A new row gets its key and defaults in
 * qrCadastroNewRecord, and qrCadastroBeforePost stops a save while the name or the fee is missing.
 */
#include "registers/uBairro.h"

#include "core/CampoNumero.h"
#include "core/Funcao_DB.h"
#include "core/Projeto.h"
#include "registers/FormRegistro.h"

#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

namespace registers {

using namespace core;

TfrmDetalheBairro::TfrmDetalheBairro(QWidget *owner, int id_bairro)
    : TfrmModeloCadastroSimples(owner, QStringLiteral("bai_001"), QStringLiteral("sit_001"), id_bairro, true, true, true)
{
    setWindowTitle(QStringLiteral("Cadastro de Bairros"));
    DefineCadastro(QStringLiteral("select b.*, fn_situacoes(b.sit_001) as situacao_desc from bairro b "
                                  "where b.bai_001 = :bai_001 and b.emp_001 = :id_empresa"),
                   QStringLiteral("bairro"), QStringLiteral("emp_001"));
    auto *form = new QFormLayout(pnPrincipal);
    edCodigo = new QLineEdit(pnPrincipal);
    edCodigo->setObjectName(QStringLiteral("edCodigo"));
    edCodigo->setReadOnly(true);
    edBairro = new QLineEdit(pnPrincipal);
    edBairro->setObjectName(QStringLiteral("edBairro"));
    edBairro->setMaxLength(60);
    edTaxa = new CampoNumero(pnPrincipal, QStringLiteral("Taxa"));
    edTaxa->setObjectName(QStringLiteral("edTaxa"));
    edTaxa->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    edTaxa->setAceitaVazio(true); // the save's own check names it
    edStatus = new QLineEdit(pnPrincipal);
    edStatus->setObjectName(QStringLiteral("edStatus"));
    edStatus->setReadOnly(true);
    edStatus->setFocusPolicy(Qt::NoFocus);
    auto *lbBairro = new QLabel(QStringLiteral("Bairro"), pnPrincipal);
    auto *lbTaxa = new QLabel(QStringLiteral("Taxa"), pnPrincipal);
    form->addRow(QStringLiteral("Código"), edCodigo);
    form->addRow(lbBairro, edBairro);
    form->addRow(lbTaxa, edTaxa);
    form->addRow(QStringLiteral("Status"), edStatus);
    Campo_Obrigatorio({lbBairro, lbTaxa});
    Vincula(edCodigo, QStringLiteral("bai_001"));
    Vincula(edBairro, QStringLiteral("bai_002"));
    Vincula(edTaxa, QStringLiteral("bai_003"));
    // The status's name, of a new record's status too.
    connect(&qrCadastro, &RegistroTabela::valoresCarregados, this, [this] {
        // situacao_desc is worked out by the select, so a row that did not come from the database
        // has none. Its name is then asked for by the status number, such as the 4 that
        // qrCadastroNewRecord sets.
        QString nome = qrCadastro.asString(QStringLiteral("situacao_desc"));
        const QVariant sit = qrCadastro.value(QStringLiteral("sit_001"));
        if (nome.isEmpty() && sit.isValid() && !sit.isNull())
            nome = conexao().exec(QStringLiteral("select fn_situacoes(:s)"), Params{{QStringLiteral("s"), sit.toInt()}})
                       .field(0, 0)
                       .asString();
        edStatus->setText(nome);
    });

    teclas()->enterComoTab = true;
    teclas()->antes = [this](QWidget *, QKeyEvent *ev) { return teclaEscRegistro(this, btNovo, ev); };
}

// The key is taken as soon as the insert starts, numbered within the current company, so edCodigo
// can show it while the user is still typing.
void TfrmDetalheBairro::qrCadastroNewRecord()
{
    qrCadastro.setValue(QStringLiteral("bai_001"),
                        NovoId(QStringLiteral("bairro"), QStringLiteral("bai_001"), RecProj().iEmp, QStringLiteral("emp_001")));
    qrCadastro.setValue(QStringLiteral("usu_001_1"), RecProj().iUsuario);
    qrCadastro.setValue(QStringLiteral("dat_001_1"), agora());
    qrCadastro.setValue(QStringLiteral("sit_001"), 4);
}

// The name is checked before the fee, and the first one missing gets the focus. Throwing Abort
// after the message leaves the hook at once, so the steps below it do not run.
void TfrmDetalheBairro::qrCadastroBeforePost()
{
    if (qrCadastro.asString(QStringLiteral("bai_002")).trimmed().isEmpty()) {
        edBairro->setFocus();
        informacao(QStringLiteral("Descrição não informada!"));
        throw Abort();
    }
    // The box is tested instead of the column, because it accepts being empty. A typed 0 is a
    // valid fee and passes; blank text is refused.
    if (edTaxa->text().trimmed().isEmpty()) {
        edTaxa->setFocus();
        informacao(QStringLiteral("Taxa não informada!"));
        throw Abort();
    }
    // Set once more at the save, so a new row is stored with status 4 whatever happened to the
    // column in between.
    if (qrCadastro.state() == EstadoRegistro::Inserindo)
        qrCadastro.setValue(QStringLiteral("sit_001"), 4);
}

// The button's state is tested because the method is public and can be called without a click. The
// buttons are worked out again afterwards, as the row may be gone or have another status.
void TfrmDetalheBairro::btExcluirClick()
{
    if (!btExcluir->isEnabled())
        return;
    excluiRegistro(this, qrCadastro, RecusaExclusao::OfereceInativar, QStringLiteral("sit_001"));
    ValidaBotoes();
}

void TfrmDetalheBairro::showEvent(QShowEvent *ev)
{
    TfrmModeloCadastroSimples::showEvent(ev);
    edBairro->setFocus();
}

// The numbers are column positions in the list's select, and position 1 is left out. The default
// index counts inside camposFiltro, so 1 means position 2, not position 1.
ListaTabelaUnica listaBairro(ListaTabelaUnica l)
{
    l.camposFiltro = {0, 2, 3};
    l.indicePadraoFiltro = 1; // the choices follow the column order: "Código", "Bairro", "Taxa"
    return l;
}

TfrmConsBairro::TfrmConsBairro(QWidget *owner, const ListaTabelaUnica &l)
    : TfrmModeloConsultaTabelaUnica(owner, l.sql, l.camposVisiveis, l.camposFiltro, l.descricoes, l.indicePadraoFiltro,
                                    l.filtroWhere)
{
    setWindowTitle(QStringLiteral("Bairros"));
    conecta(btNovo, this, &TfrmConsBairro::btNovoClick);
    conecta(btAbrirRegistro, this, &TfrmConsBairro::btAbrirRegistroClick);
}

void TfrmConsBairro::btNovoClick()
{
    abreDetalhe<TfrmDetalheBairro>(this, 0);
}

void TfrmConsBairro::btAbrirRegistroClick()
{
    // toInt gives 0 for an empty value, and id 0 would open the form on a new record, so nothing
    // is opened then.
    const int id = valorAtual(QStringLiteral("bai_001")).toInt();
    if (id != 0)
        abreDetalhe<TfrmDetalheBairro>(this, id);
}

} // namespace registers

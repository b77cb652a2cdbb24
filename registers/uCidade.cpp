/*
 * Edits and lists the cities, which are shared by the companies, so neither the select nor the
 * numbering of new rows looks at the current company. The state box is filled on the first load of
 * a row and then set to that row's state. A new city starts with the state of the company's own
 * city. The list opens the form with the id of the selected row, or 0 for a new one.
 */
#include "registers/uCidade.h"

#include "core/AppContext.h"
#include "core/Funcao_DB.h"
#include "core/Projeto.h"
#include "registers/FormRegistro.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

namespace registers {

using namespace core;

TfrmDetalheCidade::TfrmDetalheCidade(QWidget *owner, int id_cidade)
    : TfrmModeloCadastroSimples(owner, QStringLiteral("cid_001"), QString(), id_cidade, true, true, true)
{
    setWindowTitle(QStringLiteral("Cadastro de Cidade"));
    // Cities belong to no company: the select has no company condition.
    DefineCadastro(QStringLiteral("select * from cidades where cid_001 = :cid_001"), QStringLiteral("cidades"), QString());
    auto *form = new QFormLayout(pnPrincipal);
    edCodigo = new QLineEdit(pnPrincipal);
    edCodigo->setObjectName(QStringLiteral("edCodigo"));
    edCodigo->setReadOnly(true);
    edCidade = new QLineEdit(pnPrincipal);
    edCidade->setObjectName(QStringLiteral("edCidade"));
    edCidade->setMaxLength(75);
    edIBGE = new QLineEdit(pnPrincipal);
    edIBGE->setObjectName(QStringLiteral("edIBGE"));
    edIBGE->setMaxLength(10);
    cbUF = new QComboBox(pnPrincipal);
    cbUF->setObjectName(QStringLiteral("cbUF"));
    auto *lbCidade = new QLabel(QStringLiteral("Cidade"), pnPrincipal);
    auto *lbUF = new QLabel(QStringLiteral("UF"), pnPrincipal);
    form->addRow(QStringLiteral("Código"), edCodigo);
    form->addRow(lbCidade, edCidade);
    form->addRow(QStringLiteral("Código IBGE"), edIBGE);
    form->addRow(lbUF, cbUF);
    Campo_Obrigatorio({lbCidade, lbUF});
    Vincula(edCodigo, QStringLiteral("cid_001"));
    Vincula(edCidade, QStringLiteral("cid_002"), QStringLiteral("Cidade"), true);
    Vincula(edIBGE, QStringLiteral("cid_003"));
    Vincula(cbUF, QStringLiteral("est_001"), QStringLiteral("UF"), true);
    // The state list is opened when the row is loaded.
    connect(&qrCadastro, &RegistroTabela::valoresCarregados, this, [this] {
        // The states are read on the first load and kept; later loads find the box filled and skip
        // the query.
        if (cbUF->count() == 0)
            guarded([this] { abreEstados(); });
    });
    teclas()->enterComoTab = true;
}

void TfrmDetalheCidade::abreEstados()
{
    const Result r = conexao().exec(QStringLiteral("select est_001, est_003 from estados order by est_003"));
    // A combo box selects its first item as soon as one is added. Without the blocker that
    // selection would be signalled as if the user had chosen the first state.
    const QSignalBlocker b(cbUF);
    for (int i = 0; i < r.rowCount(); ++i)
        cbUF->addItem(r.field(i, 1).asString(), r.field(i, 0).asInt());
    // The row was loaded while the box was still empty, so its state has to be selected now. A
    // null or unknown state leaves nothing selected.
    const QVariant v = qrCadastro.value(QStringLiteral("est_001"));
    cbUF->setCurrentIndex(v.isValid() && !v.isNull() ? cbUF->findData(v.toInt()) : -1);
}

void TfrmDetalheCidade::qrCadastroNewRecord()
{
    qrCadastro.setValue(QStringLiteral("cid_001"), NovoIdTabela(conexao(), QStringLiteral("cidades"), QStringLiteral("cid_001")));
    // 26 is the state used when the company has no city to take one from.
    int estado = 26;
    BuscaCampo(estado,
               QStringLiteral("select c.est_001 from empresas e join cidades c on c.cid_001 = e.cid_001 "
                              "where e.emp_001 = :emp"),
               {}, false, Params{{QStringLiteral("emp"), RecProj().iEmp}});
    qrCadastro.setValue(QStringLiteral("est_001"), estado);
}

// Cities have no status column here, the constructor passes an empty name for it, so a refused
// deletion cannot offer to make the city inactive instead.
void TfrmDetalheCidade::btExcluirClick()
{
    if (!btExcluir->isEnabled())
        return;
    excluiRegistro(this, qrCadastro, RecusaExclusao::ErroSemInativar);
    ValidaBotoes();
}

// The code box is read-only, so typing starts at the name. The focus is set after the base class
// has done its own work.
void TfrmDetalheCidade::showEvent(QShowEvent *ev)
{
    TfrmModeloCadastroSimples::showEvent(ev);
    edCidade->setFocus();
}

// Column positions 1 and 2 of the list's select can be searched; the default index counts inside
// this pair, so 0 means position 1.
ListaTabelaUnica listaCidade(ListaTabelaUnica l)
{
    l.camposFiltro = {1, 2};
    l.indicePadraoFiltro = 0;
    return l;
}

TfrmConsCidade::TfrmConsCidade(QWidget *owner, const ListaTabelaUnica &l)
    : TfrmModeloConsultaTabelaUnica(owner, l.sql, l.camposVisiveis, l.camposFiltro, l.descricoes, l.indicePadraoFiltro,
                                    l.filtroWhere)
{
    setWindowTitle(QStringLiteral("Cidades"));
    setSemAcento(true);
    conecta(btNovo, this, &TfrmConsCidade::btNovoClick);
    conecta(btAbrirRegistro, this, &TfrmConsCidade::btAbrirRegistroClick);
}

void TfrmConsCidade::btNovoClick()
{
    abreDetalhe<TfrmDetalheCidade>(this, 0, false);
}

void TfrmConsCidade::btAbrirRegistroClick()
{
    const int id = valorAtual(QStringLiteral("cid_001")).toInt();
    // 0 stands for a new record in the form, so a missing id must not be passed on.
    if (id != 0)
        abreDetalhe<TfrmDetalheCidade>(this, id);
}

} // namespace registers

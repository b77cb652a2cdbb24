/*
 * Lists and edits the agreements of the current company, where a row of convenio is found by its
 * id together with the company. The list opens the edit form through abreDetalhe, with id 0 for a
 * new row or the selected row's id. The form binds its two boxes to columns and leaves the rest of
 * the record handling to its base class, stepping in for the new id, the check before a post,
 * deletion and the first focus.
 */
#include "registers/uConvenio.h"

#include "core/Funcao_DB.h"
#include "core/Projeto.h"
#include "registers/FormRegistro.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

namespace registers {

using namespace core;

TfrmDetalheConvenio::TfrmDetalheConvenio(QWidget *owner, int id_convenio)
    : TfrmModeloCadastroSimples(owner, QStringLiteral("id_convenio"), QString(), id_convenio, true, true, true)
{
    setWindowTitle(QStringLiteral("Cadastro de Convênios"));
    DefineCadastro(QStringLiteral("select * from convenio where id_convenio = :id_convenio and id_empresa = :id_empresa"),
                   QStringLiteral("convenio"), QStringLiteral("id_empresa"));
    auto *form = new QFormLayout(pnPrincipal);
    edCodigo = new QLineEdit(pnPrincipal);
    edCodigo->setObjectName(QStringLiteral("edCodigo"));
    edCodigo->setReadOnly(true);
    edDescricao = new QLineEdit(pnPrincipal);
    edDescricao->setObjectName(QStringLiteral("edDescricao"));
    edDescricao->setMaxLength(200);
    auto *lbDescricao = new QLabel(QStringLiteral("Convênio"), pnPrincipal);
    form->addRow(QStringLiteral("Código"), edCodigo);
    form->addRow(lbDescricao, edDescricao);
    Campo_Obrigatorio({lbDescricao});
    Vincula(edCodigo, QStringLiteral("id_convenio"));
    Vincula(edDescricao, QStringLiteral("descricao"));
}

// The new key is asked for together with the company and its column, as the agreement is
// identified by both.
void TfrmDetalheConvenio::qrCadastroNewRecord()
{
    qrCadastro.setValue(QStringLiteral("id_convenio"), NovoId(QStringLiteral("convenio"), QStringLiteral("id_convenio"),
                                                              RecProj().iEmp, QStringLiteral("id_empresa")));
}

// Throwing Abort after the message is what keeps the row from being posted; a plain return would
// let it through. The text is trimmed first, so a description of blanks counts as empty.
void TfrmDetalheConvenio::qrCadastroBeforePost()
{
    if (qrCadastro.asString(QStringLiteral("descricao")).trimmed().isEmpty()) {
        edDescricao->setFocus();
        informacao(QStringLiteral("Descrição não informada!"));
        throw Abort();
    }
}

void TfrmDetalheConvenio::btExcluirClick()
{
    if (!btExcluir->isEnabled())
        return;
    // Agreements have no status: a refused delete is shown and nothing is offered.
    excluiRegistro(this, qrCadastro, RecusaExclusao::ErroSemInativar);
    ValidaBotoes();
}

void TfrmDetalheConvenio::showEvent(QShowEvent *ev)
{
    TfrmModeloCadastroSimples::showEvent(ev);
    edDescricao->setFocus();
}

ListaTabelaUnica listaConvenio(ListaTabelaUnica l)
{
    // l was taken by value, so the caller's list keeps its own filter fields.
    l.camposFiltro = {1};
    l.indicePadraoFiltro = 0;
    return l;
}

TFrmConsConvenios::TFrmConsConvenios(QWidget *owner, const ListaTabelaUnica &l)
    : TfrmModeloConsultaTabelaUnica(owner, l.sql, l.camposVisiveis, l.camposFiltro, l.descricoes, l.indicePadraoFiltro,
                                    l.filtroWhere)
{
    setWindowTitle(QStringLiteral("CONVÊNIOS"));
    conecta(btNovo, this, &TFrmConsConvenios::btNovoClick);
    conecta(btAbrirRegistro, this, &TFrmConsConvenios::btAbrirRegistroClick);
}

void TFrmConsConvenios::btNovoClick()
{
    abreDetalhe<TfrmDetalheConvenio>(this, 0);
}

void TFrmConsConvenios::btAbrirRegistroClick()
{
    // 0 is also what toInt gives when no id can be read, and the edit form takes 0 as a new
    // record, so it must stop here.
    const int id = valorAtual(QStringLiteral("id_convenio")).toInt();
    if (id != 0)
        abreDetalhe<TfrmDetalheConvenio>(this, id);
}

} // namespace registers

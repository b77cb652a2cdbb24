/*
 * Builds the edit form of one stock sector and the list that opens it. The constructor hands the
 * base class its query, table and company column, then ties each input to a column, so that
 * loading and saving are left to the base. A new record gets its number and status in
 * qrCadastroNewRecord(), and deletion passes through a guard before the base carries it out. The
 * list creates the form through the factory function given to its base.
 */
#include "registers/uSetor.h"

#include "core/Funcao_DB.h"
#include "core/Projeto.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

namespace registers {

using namespace core;

TfrmDetalheSetor::TfrmDetalheSetor(QWidget *owner, int id_setor)
    : TfrmModeloCadastroSimples(owner, QStringLiteral("id_setor"), QStringLiteral("id_situacao"), id_setor, true, true,
                                true)
{
    setWindowTitle(QStringLiteral("Setor"));
    DefineCadastro(QStringLiteral("select * from setor_estoque where id_setor = :id_setor and id_empresa = :id_empresa"),
                   QStringLiteral("setor_estoque"), QStringLiteral("id_empresa"));
    auto *form = new QFormLayout(pnPrincipal);
    edCodigo = new QLineEdit(pnPrincipal);
    edDescricao = new QLineEdit(pnPrincipal);
    edDescricao->setMaxLength(50);
    cbStatus = comboStatus(pnPrincipal);
    auto *lbDescricao = new QLabel(QStringLiteral("Descrição"), pnPrincipal);
    auto *lbStatus = new QLabel(QStringLiteral("Status"), pnPrincipal);
    form->addRow(QStringLiteral("Código"), edCodigo);
    form->addRow(lbDescricao, edDescricao);
    form->addRow(lbStatus, cbStatus);
    Campo_Obrigatorio({lbDescricao, lbStatus});
    Vincula(edCodigo, QStringLiteral("id_setor"));
    Vincula(edDescricao, QStringLiteral("descricao"), QStringLiteral("Descrição"), true);
    Vincula(cbStatus, QStringLiteral("id_situacao"), QStringLiteral("Status"), true);
    edCodigo->setReadOnly(true);
    teclas()->enterComoTab = true;
}

void TfrmDetalheSetor::qrCadastroNewRecord()
{
    qrCadastro.setValue(QStringLiteral("id_setor"), NovoId(QStringLiteral("setor_estoque"), QStringLiteral("id_setor"),
                                                           RecProj().iEmp, QStringLiteral("id_empresa")));
    // A new sector starts with status 4, the value that the unit form of this program lists as
    // ATIVO.
    qrCadastro.setValue(QStringLiteral("id_situacao"), 4);
}

void TfrmDetalheSetor::btExcluirClick()
{
    if (!btExcluir->isEnabled())
        return;
    // Sector 1 is refused before the base class is reached, so no deletion starts for it. Sector 2
    // and above go on to the base's own handling.
    if (qrCadastro.asInt(QStringLiteral("id_setor")) == 1) {
        informacao(QStringLiteral("Este registro é reservado pelo sistema e não pode ser excluído!"));
        return;
    }
    TfrmModeloCadastroSimples::btExcluirClick();
}

TfrmConsSetor::TfrmConsSetor(QWidget *owner, const ListaTabelaUnica &lista)
    : TfrmConsCadastro(owner, lista, QStringLiteral("Setor de Estoque"), QStringLiteral("id_setor"),
                       [](QWidget *o, int id) { return std::make_unique<TfrmDetalheSetor>(o, id); })
{
}

} // namespace registers

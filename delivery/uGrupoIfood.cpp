/*
 * Sets up the registration form for one row of ifood_grupo. DefineCadastro receives the query and
 * table, and the Vincula calls tie the edit boxes to its columns, so no loading or saving code is
 * needed here.
 */
#include "delivery/uGrupoIfood.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

namespace delivery {

using namespace core;

TfrmGrupoIfood::TfrmGrupoIfood(QWidget *owner, int codigo)
    : TfrmModeloCadastroSimples(owner, QStringLiteral("codigo"), QString(), codigo, true, true, true)
{
    setWindowTitle(QStringLiteral("Grupo Ifood"));
    // The names passed to Vincula below are columns of this select, so a renamed or removed column
    // has to be changed in both places.
    DefineCadastro(QStringLiteral("select codigo, groupid, descricao_grupo from ifood_grupo where codigo = :codigo"),
                   QStringLiteral("ifood_grupo"), QString());
    auto *form = new QFormLayout(pnPrincipal);
    edCodigo = new QLineEdit(pnPrincipal);
    edCodigo->setObjectName(QStringLiteral("edCodigo"));
    edCodigo->setReadOnly(true);
    edGrupo = new QLineEdit(pnPrincipal);
    edGrupo->setObjectName(QStringLiteral("edGrupo"));
    // Qt stops the typing at 100 characters, and the platform id further down has the same limit.
    edGrupo->setMaxLength(100);
    edGroupId = new QLineEdit(pnPrincipal);
    edGroupId->setObjectName(QStringLiteral("edGroupId"));
    edGroupId->setMaxLength(100);
    auto *lbGrupo = new QLabel(QStringLiteral("Grupo"), pnPrincipal);
    auto *lbGroupId = new QLabel(QStringLiteral("Código Grupo Ifood"), pnPrincipal);
    form->addRow(QStringLiteral("Código"), edCodigo);
    form->addRow(lbGrupo, edGrupo);
    form->addRow(lbGroupId, edGroupId);
    // The two labels are kept in variables for this call. They belong to the same two fields that
    // Vincula receives with a caption and true; the read-only code gets neither.
    Campo_Obrigatorio({lbGrupo, lbGroupId});
    Vincula(edCodigo, QStringLiteral("codigo"));
    Vincula(edGrupo, QStringLiteral("descricao_grupo"), QStringLiteral("Grupo"), true);
    Vincula(edGroupId, QStringLiteral("groupid"), QStringLiteral("Código Grupo Ifood"), true);
}

} // namespace delivery
